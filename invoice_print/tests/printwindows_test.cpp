// The print limits, the reprint window and the choice of e-mail recipients, as a user works them.
#include <gtest/gtest.h>

#include "invoice_print/printfields.h"
#include "invoice_print/printwindows.h"
#include "invoice_print/tests/print_company.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/ui/script.h"

using namespace crv;
using namespace crv::ar;
using namespace printtest;

namespace {

class LimitsTest : public ::testing::Test {
 protected:
  PrintCompany co;
};

TEST_F(LimitsTest, PrintNumbersBlankInvoicesAndMovesTheNextNumberOnlyForward) {
  // With a next number of 0 on file, the window is expected to offer 1.
  co.settings("TEST", 1, [] { SYS.NextARInvoice = 0; });
  const Long cust = co.customer("Acme");
  co.batch(1);
  std::vector<Long> ids;
  // Blank and numbered invoices alternate: ids[0], ids[2] and ids[4] have no number, while ids[1]
  // and ids[3] hold 7 and 8. Only the blanks may draw from the sequence.
  for (const char* n : {"", "7", "", "8", ""}) ids.push_back(co.unposted(1, {.customer = cust, .number = n}));
  TAG.ID = 1;
  TAGQUE.ADD();
  ui::Script s;
  s.expectWindow("Invoice Printing Limits")
      .expect("?InvoiceNumber", ui::PROP::ScreenText, "1")
      .type("?InvoiceNumber", "100")
      .press("?Print");
  ui::runWithScript(s, [] { LimitPrintInvoices(); });
  EXPECT_EQ(GLOBALRESPONSE, RequestCompleted);
  EXPECT_EQ(co.numberOf(ids[0]), "100");
  EXPECT_EQ(co.numberOf(ids[2]), "101");
  EXPECT_EQ(co.numberOf(ids[4]), "102");
  EXPECT_EQ(co.numberOf(ids[1]), "7");
  // The three blanks took 100, 101 and 102, so 103 is next. The condition matches the one settings
  // row; a wrong number would count 0.
  EXPECT_EQ(co.base.count("SYSTEMS", "\"NextARInvoice\" = 103"), 1);

  // A lower beginning number with no numbering leaves the company's next number alone; every
  // invoice is printed by now, so the run says it has nothing to print.
  ui::Script again;
  again.expectWindow("Invoice Printing Limits")
      .type("?InvoiceNumber", "50")
      .choose("?AssignInvoiceNumber", "Do Not Assign Any Invoices Numbers")
      .press("?Print")
      .expectMessage("No invoice in the tagged batches meets the printing limits.|Nothing was printed.",
                     "Invoice Printing");
  ui::runWithScript(again, [] { LimitPrintInvoices(); });
  EXPECT_EQ(co.base.count("SYSTEMS", "\"NextARInvoice\" = 103"), 1);

  // Cancel prints nothing.
  co.seen.clear();
  ui::Script cancel;
  cancel.expectWindow("Invoice Printing Limits").press("?Cancel");
  // This goes through PrintInvoices, not just the limits window, so the empty record shows that a
  // cancel also keeps the format from being called. The record was cleared first so that passes
  // from the earlier runs cannot count.
  ui::runWithScript(cancel, [] { PrintInvoices(); });
  EXPECT_TRUE(co.seen.empty());
  EXPECT_EQ(GLOBALRESPONSE, RequestCancelled);
}

// The next number moves from 100 to 110 while the window is open. The invoice must then take 110,
// not the 100 still on screen, and leave 111 on file.
TEST_F(LimitsTest, NumbersAnotherUserTookMeanwhileAreNotGivenAgain) {
  co.settings("TEST", 1, [] { SYS.NextARInvoice = 100; });
  const Long cust = co.customer("Acme");
  co.batch(1);
  const Long id = co.unposted(1, {.customer = cust});
  TAG.ID = 1;
  TAGQUE.ADD();
  ui::Script s;
  s.expectWindow("Invoice Printing Limits")
      .expect("?InvoiceNumber", ui::PROP::ScreenText, "100")
      .run([&] { co.base.exec("UPDATE \"SYSTEMS\" SET \"NextARInvoice\" = 110"); })
      .press("?Print");
  ui::runWithScript(s, [] { LimitPrintInvoices(); });
  EXPECT_EQ(co.numberOf(id), "110");
  EXPECT_EQ(co.base.count("SYSTEMS", "\"NextARInvoice\" = 111"), 1);
}

TEST_F(LimitsTest, TheRightClickMenuPrintsWithoutPreviewOnce) {
  co.settings("PREVIEWS");
  // 9 is neither of the values checked below, so the test fails if the format is never called.
  Byte seenPreview = 9;
  // The callback writes to a local variable by reference, so this format has to be unregistered
  // before the test ends.
  registerInvoiceFormat({.code = "PREVIEWS",
                         .trade = [&](const InvoicePrintRequest&) {
                           seenPreview = GLO.PRINTPREVIEW;
                           return InvoicePrintOutcome::Printed;
                         },
                         .progress = [](const InvoicePrintRequest&) { return InvoicePrintOutcome::Printed; },
                         .asksPrintType = false,
                         .ready = {}});
  const Long cust = co.customer("Acme");
  co.batch(1);
  co.unposted(1, {.customer = cust});
  TAG.ID = 1;
  TAGQUE.ADD();
  GLO.PRINTPREVIEW = 1;
  ui::Script s;
  // The answer 2 picks the second popup entry, direct printing.
  s.expectWindow("Invoice Printing Limits")
      .key("?Print", ui::KEY::MouseRight)
      .expectPopup("[~preview.ico]&Preview the Report to Screen|[~print.ico]Print Report Directly to Default "
                   "Printer|[~cross.ico]Cancel")
      .answer(2);
  ui::runWithScript(s, [] { LimitPrintInvoices(); });
  // The format sees preview off, yet the setting reads 1 again afterwards: the menu choice holds
  // for this one run.
  EXPECT_EQ(seenPreview, 0);
  EXPECT_EQ(GLO.PRINTPREVIEW, 1);
  unregisterInvoiceFormat("PREVIEWS");
}

// The limits compare invoice numbers as text. Between "100" and "200", "1000" is in because it
// sorts just after "100", and "99" is out because "9" sorts after "2". By value, 1000 would be
// out.
TEST_F(LimitsTest, ReprintHandsTheCustomerOverAndNeverRenumbers) {
  co.settings("TEST");
  const Long cust = co.customer("Acme");
  co.posted({.customer = cust, .number = "1000"});
  co.posted({.customer = cust, .number = "99"});
  co.posted({.customer = cust, .type = 2, .number = "150"});
  // The numbering values are set beforehand, as a print run could leave them, so that an unchanged
  // 5000 afterwards shows the reprint took no number.
  AssignInvoiceNumber = 'A';
  InvoiceNumber = 5000;
  CLEAR(ARC);
  ARC.CustomerID = cust;
  ARC.CustomerName = "Acme";
  ui::Script s;
  s.expectWindow("Select Invoices to Reprint")
      .expectText("?LOC:CustomerName", '(' + std::to_string(cust) + ") Acme")
      .check("?SelectedInvoices", true)
      .type("?InvoiceFrom", "100")
      .type("?InvoiceTo", "200")
      .press("?Print");
  ui::runWithScript(s, [] { LimitReprintInvoices(); });
  // The type 2 invoice comes in a second pass of its own. The sizes are asserted first because the
  // checks below index into these vectors.
  ASSERT_EQ(co.seen.size(), 2u);
  ASSERT_EQ(co.seen[0].rows.size(), 1u);
  EXPECT_EQ(co.seen[0].rows[0].invoiceNo, "1000");
  EXPECT_EQ(co.seen[1].rows[0].invoiceNo, "150");
  EXPECT_EQ(InvoiceNumber, 5000u);
  // Opened again: the limits kept, the boxes cleared.
  ui::Script again;
  again.expectWindow("Select Invoices to Reprint")
      .expectText("?InvoiceFrom", "100")
      .run([] { EXPECT_EQ(PRINTMOD.SelectedInvoices, 0); })
      .press("?Cancel");
  ui::runWithScript(again, [] { LimitReprintInvoices(); });
}

void fill(std::initializer_list<std::pair<const char*, Byte>> rows) {
  // The queue is shared by the tests, so rows left by an earlier one go first.
  InvoiceEmailQueue.FREE();
  for (const auto& [name, tag] : rows) {
    // The buffer is reset for each row so that no field carries over from the row added before.
    InvoiceEmailQueue.buffer() = InvoiceEmailEntry{};
    InvoiceEmailQueue.buffer().IEQName = name;
    InvoiceEmailQueue.buffer().IEQAddress = std::string(name) + "@example.com";
    InvoiceEmailQueue.buffer().IEQTag = tag;
    InvoiceEmailQueue.ADD();
  }
}

// Ann starts ticked, so the first space clears her and moves to Bob; the next two tick Bob and Cy.
// Cy is the last row, so the selection stays at 3.
TEST(EmailSelectTest, TheSpaceBarTicksAndMovesDown) {
  fill({{"Ann", 1}, {"Bob", 0}, {"Cy", 0}});
  EMAILME = 1;
  ui::Script s;
  s.expectWindow("Select Email Recipient(s)")
      .key("?LIST1", ui::KEY::Space)
      .key("?LIST1", ui::KEY::Space)
      .key("?LIST1", ui::KEY::Space)
      .expectSelected("?LIST1", 3)
      .press("?PROCEED");
  ui::runWithScript(s, [] { ARInvoiceEmailSelect(); });
  ASSERT_EQ(InvoiceEmailQueue.RECORDS(), 2);
  EXPECT_EQ(InvoiceEmailQueue.entry(1).IEQName, "Bob");
  EXPECT_EQ(InvoiceEmailQueue.entry(2).IEQName, "Cy");
  EXPECT_EQ(InvoiceEmailQueue.entry(2).IEQTagIcon, 2);
}

// Each recipient shows its tick, name and address; every second row is shaded, and a tick
// follows the space bar.
TEST(EmailSelectTest, TheListShowsTicksNamesAndAddressesOnShadedRows) {
  fill({{"Ann", 1}, {"Bob", 0}, {"Cy", 0}});
  EMAILME = 1;
  // Rows are counted from 1 but cells from 0, so cells[0] is the tick column. The window is looked
  // up at each call, so this works only while the list is open.
  auto icon = [](int row) { return ui::topWindow()["?LIST1"].row(row).cells[0].icon; };
  ui::Script s;
  s.expectWindow("Select Email Recipient(s)")
      .run([] {
        const ui::Control& list = ui::topWindow()["?LIST1"];
        ASSERT_EQ(list.columnCount(), 3);
        EXPECT_EQ(list.column(2).header, "Name");
        EXPECT_EQ(list.column(3).header, "Email");
      })
      .expectRows("?LIST1", 3)
      .expectRow("?LIST1", 1, {"", "Ann", "Ann@example.com"})
      .expectRow("?LIST1", 3, {"", "Cy", "Cy@example.com"})
      .run([&] {
        EXPECT_EQ(icon(1), "~Checkon.ico");
        EXPECT_EQ(icon(2), "~Checkoff.ico");
        // Colours are held per cell, so all three cells of a row are checked; of these rows only
        // the second is shaded.
        for (int cell = 0; cell < 3; ++cell) {
          EXPECT_EQ(ui::topWindow()["?LIST1"].row(1).cells[cell].colors.bg, ui::COLOR::None);
          EXPECT_EQ(ui::topWindow()["?LIST1"].row(2).cells[cell].colors.bg, ui::COLOR::BtnFace);
          EXPECT_EQ(ui::topWindow()["?LIST1"].row(3).cells[cell].colors.bg, ui::COLOR::None);
        }
      })
      .key("?LIST1", ui::KEY::Space)
      .key("?LIST1", ui::KEY::Space)
      .run([&] { EXPECT_EQ(icon(2), "~Checkon.ico"); })
      .press("?PROCEED");
  ui::runWithScript(s, [] { ARInvoiceEmailSelect(); });
  ASSERT_EQ(InvoiceEmailQueue.RECORDS(), 1);
  EXPECT_EQ(InvoiceEmailQueue.entry(1).IEQName, "Bob");
}

TEST(EmailSelectTest, ProceedKeepsTheTickedRecipientsOrConfirmsNone) {
  // The ticked row comes last, behind two that must go, so a removal that skips the row after a
  // deleted one would show here.
  fill({{"Ann", 0}, {"Bob", 0}, {"Cy", 1}});
  EMAILME = 1;
  ui::Script s;
  s.expectWindow("Select Email Recipient(s)").press("?PROCEED");
  ui::runWithScript(s, [] { ARInvoiceEmailSelect(); });
  ASSERT_EQ(InvoiceEmailQueue.RECORDS(), 1);
  EXPECT_EQ(InvoiceEmailQueue.entry(1).IEQName, "Cy");
  EXPECT_EQ(EMAILME, 1);

  // No row is ticked, so proceeding asks first. "No" returns to the open window, where the button
  // can be pressed again; "Yes" empties the queue and sets EMAILME to 0.
  fill({{"Ann", 0}, {"Ann", 0}});
  ui::Script none;
  none.expectWindow("Select Email Recipient(s)")
      .press("?PROCEED")
      .expectMessage("If no contacts are tagged, the invoice will|not be emailed. Are you sure you wish to |proceed "
                     "without emailing?",
                     "Continue Without Emailing?")
      .answer("&No")
      .press("?PROCEED")
      .expectMessage("If no contacts are tagged, the invoice will|not be emailed. Are you sure you wish to |proceed "
                     "without emailing?")
      .answer("&Yes");
  ui::runWithScript(none, [] { ARInvoiceEmailSelect(); });
  EXPECT_EQ(InvoiceEmailQueue.RECORDS(), 0);
  EXPECT_EQ(EMAILME, 0);
}

}  // namespace
