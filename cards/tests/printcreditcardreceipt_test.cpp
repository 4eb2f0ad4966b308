/*
 * Runs the card receipt report and catches its finished pages before they reach a printer, then
 * checks their text, geometry, copies and printer. The fixture replaces the output step of the
 * report services with one that reads each page file back into `printed`. A test adds a card
 * payment, names the document through ReportFilter with either DECIMALVARIABLE or the ARRB buffer,
 * and scripts the answers to the questions the run asks. The printer name and the report services
 * are shared by the process, so the fixture resets them at the end.
 */
#include "cards/printcreditcardreceipt.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "cards/tests/card_company.h"
#include "frame/cardrequest.h"
#include "frame/receiptprinter.h"
#include "frame/reportrun.h"
#include "platform/components/preview/reportrun.h"
#include "platform/report/pagecheck.h"
#include "platform/report/pagefile.h"
#include "platform/report/render.h"
#include "platform/runtime/datetime.h"
#include "platform/runtime/ini.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/ardetb.h"
#include "platform/suite/crvdata/ar/arinvb.h"
#include "platform/suite/crvdata/ar/arrcptb.h"
#include "platform/suite/crvdata/cs/csauthb.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/jc/jcheader.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/suite/crvmisc/cardkeys.h"
#include "platform/suite/testing/company.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/script.h"
#include "platform/ui/ui.h"

namespace cardtest {
namespace {

using namespace crv;
using namespace crv::ui;

// What reached the printer: the text of every page, the copies and the printer.
struct Printed {
  // Stays 0 when a run ends before its output step, which is how the tests tell that no receipt
  // was printed.
  int runs = 0;
  std::vector<std::string> pages;
  std::vector<report::TextItem> texts;  // of every page
  std::vector<report::LineItem> rules;
  std::vector<report::Page> layouts;  // the pages as laid out, for their geometry
  int copies = 0;
  std::string printer;
  // Pages are joined without a separator, but each text item ends in a line break. A search can
  // therefore span neighbouring items, as "HAM-1\nFraming hammer" does.
  std::string text() const {
    std::string all;
    for (const std::string& p : pages) all += p;
    return all;
  }
  bool has(std::string_view s) const { return text().find(s) != std::string::npos; }
};

class CardReceiptTest : public ::testing::Test {
 protected:
  CardReceiptTest() {
    ar::ReceiptPrinterName = "";
    // Stands for the user's own printer, which must be current again after a receipt has gone to
    // another one.
    setPrinterName("Office");
    // Kept for the destructor. The run uses the module's own services with just the output step
    // exchanged.
    saved = preview::reportRunServices();
    preview::ReportRunServices s = ar::moduleReportRunServices();
    // The function captures this fixture, so the saved services must be put back before the
    // fixture is gone; a later run would otherwise write into a destroyed object.
    s.output = [this](preview::ReportRunFrame& run, const std::vector<std::string>& pages) {
      ++printed.runs;
      printed.copies = run.report().copies;
      // Taken during output, while the receipt printer is still the current one; after the run the
      // user's printer is back.
      printed.printer = printerName();
      for (const std::string& file : pages) {
        report::Page p;
        std::string text;
        if (report::readPageFile(file, p))
          for (const report::Item& item : p.items) {
            if (const auto* t = std::get_if<report::TextItem>(&item)) {
              text += t->text + "\n";
              printed.texts.push_back(*t);
            }
            if (const auto* l = std::get_if<report::LineItem>(&item)) printed.rules.push_back(*l);
          }
        // Added even when the page file could not be read, so the number of pages still matches
        // the number of files.
        printed.pages.push_back(text);
        printed.layouts.push_back(std::move(p));
      }
    };
    preview::setReportRunServices(s);
    // With a receipt printer on record the run does not ask for one; the test of the first receipt
    // blanks this setting to bring up the dialog.
    setting("ReceiptPrinter", "Counter");
    COMPANYNAME = "Harbor Ridge Builders";
    TestCompany::add(SYSTEMS, [] { SYS.MERCHANTNO = "MID-889900"; });
    TestCompany::add(ARCUST, [] {
      ARC.CustomerName = "Acme Builders";
      ARC.Address2 = "Suite 400";
      ARC.City = "Denver";
      ARC.State = "CO";
      ARC.Zip = "80202";
    });
    // The new row's id is taken from the buffer, so this has to come before another customer is
    // added.
    customer = ARC.CustomerID;
  }
  ~CardReceiptTest() override {
    preview::setReportRunServices(saved);
    ar::ReceiptPrinterName = "";
    setPrinterName("");
  }

  void setting(const char* key, const char* value) const {
    PUTINI("Quillon Corvane", key, value, card.company.file("QYSetup.ini"));
  }

  // A card payment row of the invoice or receipt, as the card form leaves it.
  static void addPayment(Long invoice, Long receipt, const char* type, const char* number, const char* brand,
                         const char* ref) {
    TestCompany::add(CSAUTHB, [=] {
      CSAB.InvoiceID = invoice;
      CSAB.ReceiptID = receipt;
      CSAB.TranType = type;
      CSAB.TranCode = "Sale";
      CSAB.CardType = brand;
      CSAB.Amount = Decimal(150);
      CSAB.RefNo = ref;
      CSAB.AuthCode = "AUTH42";
      CSAB.Date = DATE(3, 14, 2027);
      CSAB.Time = Time(10 * 360000 + 1);
      // The cipher takes the row's own date and time, so both must be set before the number is
      // enciphered.
      CSAB.CardNumber = encipherCardNumber(CSAB.Date, CSAB.Time, number);
    });
  }

  Long addInvoice(const char* number, Byte type) const {
    const Long cust = customer;
    TestCompany::add(ARINVB, [=] {
      ARIB.CustomerID = cust;
      ARIB.InvoiceNo = number;
      ARIB.Type = type;
      ARIB.JobID = "J-100";
      // The parts add up to the total, 140 + 6 + 2 + 2 = 150, which is also the amount addPayment
      // charges. The two taxes give the 8.00 that the receipt shows as one figure.
      ARIB.PreTaxAmount = Decimal(140);
      ARIB.Tax1 = Decimal(6);
      ARIB.Tax2 = Decimal(2);
      ARIB.Freight = Decimal(2);
      ARIB.Amount = Decimal(150);
    });
    return ARIB.InvoiceID;
  }

  void run(Script& s) {
    runWithScript(s, [] { ar::PrintCreditCardReceipt(); });
  }

  CardCompany card;
  Long customer = 0;
  Printed printed;
  preview::ReportRunServices saved;
};

TEST_F(CardReceiptTest, AnInvoiceOnLetterPaperShowsItsLinesTotalsAndTheMaskedCard) {
  const Long inv = addInvoice("INV123456789", 0);
  TestCompany::add(ARDETB, [=] {
    ARDB.InvoiceID = inv;
    ARDB.SequenceNo = 1;
    ARDB.ItemID = "HAM-1";
    ARDB.Description = "Framing hammer";
    ARDB.Quantity = Decimal(2);
    ARDB.UnitPrice = Decimal(35);
    ARDB.Amount = Decimal(70);
  });
  TestCompany::add(ARDETB, [=] {
    ARDB.InvoiceID = inv;
    ARDB.SequenceNo = 2;
    ARDB.TextFlag = 1;
    ARDB.Text = "Delivered to site";
  });
  // Two payments on one invoice, told apart by their last four digits and their references; the
  // receipt must show the one added last.
  addPayment(inv, 0, "Credit", "4111111111110001", "", "OLDREF");
  addPayment(inv, 0, "Credit", "4111111111111234", "", "REF777");
  // The buffer still holds the invoice just added. Clearing it makes sure that what prints was
  // read again by the id in DECIMALVARIABLE.
  CLEAR(ARINVB);
  ReportFilter = "Invoice";
  DECIMALVARIABLE = inv;
  Script s;
  s.expectMessage("How many copies of the credit card receipt?", "Receipt Printing").answer(1);
  run(s);
  ASSERT_EQ(printed.runs, 1);
  EXPECT_EQ(printed.copies, 1);
  EXPECT_EQ(printed.printer, "Counter") << "printed on the receipt printer";
  EXPECT_EQ(printerName(), "Office") << "the user's printer is put back";
  EXPECT_TRUE(printed.has("Credit Card Receipt")) << printed.text();
  EXPECT_TRUE(printed.has("Harbor Ridge Builders"));
  // The caption "Invoice #: " takes 11 of the 20 characters, which leaves nine for the number:
  // INV123456.
  EXPECT_TRUE(printed.has("Invoice #: INV123456\n")) << "the document text keeps 20 characters";
  EXPECT_TRUE(printed.has("Acme Builders"));
  EXPECT_TRUE(printed.has("Suite 400\nDenver, CO  80202\n")) << "only the second address line, then the city line";
  EXPECT_TRUE(printed.has("HAM-1\nFraming hammer"));
  EXPECT_TRUE(printed.has("Delivered to site"));
  EXPECT_TRUE(printed.has("Tax\n8.00\nFreight\n2.00\n")) << "the five taxes summed";
  EXPECT_TRUE(printed.has("XXXX1234")) << "the newest payment, masked";
  EXPECT_FALSE(printed.has("4111111111111234"));
  EXPECT_TRUE(printed.has("REF777"));
  EXPECT_FALSE(printed.has("OLDREF"));
  // The payment row has no card brand, and the receipt then calls the card keyed; rows with a
  // brand print "Swiped" in the roll paper test.
  EXPECT_TRUE(printed.has("Hand\n")) << "a keyed card";
  EXPECT_TRUE(printed.has("MID-889900"));
  EXPECT_FALSE(printed.has("Signature")) << "letter paper has no signature band";
  EXPECT_EQ(GLO.PRINTPREVIEW, 1);
  // Each figure stands under its own heading, and the invoice's total under the lines'.
  ASSERT_EQ(printed.layouts.size(), 1u);
  const report::Page& page = printed.layouts[0];
  EXPECT_THAT(report::pageFaultLines(page), ::testing::IsEmpty());
  // Gives the first item whose whole text, without the blanks around it, equals `text`; later
  // matches are passed over once one is found. A missing text fails the test and returns an empty
  // item.
  const auto find = [&](std::string_view text) {
    report::TextItem found;
    for (const report::Item& item : page.items)
      if (const auto* t = std::get_if<report::TextItem>(&item); t && found.text.empty()) {
        const std::size_t first = t->text.find_first_not_of(' '), last = t->text.find_last_not_of(' ');
        // An item made of blanks has no first character and must be skipped before substr is
        // called.
        if (first != std::string::npos && std::string_view(t->text).substr(first, last + 1 - first) == text) found = *t;
      }
    EXPECT_FALSE(found.text.empty()) << text;
    return found;
  };
  report::TextMeasure measure;
  // "Total" is paired with two figures, so the line's 70.00 and the invoice's 150.00 are both held
  // to the same column.
  const std::pair<const char*, const char*> columns[] = {
      {"Item ID", "HAM-1"}, {"Quantity", "2.00"}, {"Unit Price", "35.00"}, {"Total", "70.00"}, {"Total", "150.00"}};
  // An empty string from columnFault means that the figure stands properly under its heading.
  for (const auto& [heading, figure] : columns) EXPECT_EQ(report::columnFault(find(heading), find(figure), measure), "");
}

// A receipt on letter paper: the payer's name heads the Sold To block, on the caption's line,
// with the address under it in the name's column; a miscellaneous receipt, which pays no
// invoice, is named for itself and what it was for, a receipt on invoices without a job as
// the trade invoices' receipt.
TEST_F(CardReceiptTest, TheSoldToBlockHoldsThePayerAndAMiscReceiptIsNamedForItself) {
  struct Case {
    const char* name;
    bool customer;
    Byte misc;
    const char* description;
    const char* heading;
  };
  const Case cases[] = {
      {"a customer's miscellaneous receipt", true, 1, "Scrap metal from the yard",
       "Miscellaneous Receipt: Scrap metal from the yard"},
      {"a non-customer's miscellaneous receipt without a description", false, 1, "", "Miscellaneous Receipt"},
      {"a receipt on the customer's trade invoices", true, 0, "", "Trade Invoice Receipt"},
  };
  Long receipt = 700;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    printed = Printed{};
    // Each case gets its own receipt number, 701 to 703, so the payment found is the one added for
    // that case.
    ++receipt;
    addPayment(0, receipt, "Credit", "4111111111114321", "VISA", "R9");
    // The receipt is handed over in the ARRB buffer, with no row added to its table. Starting from
    // an empty record keeps the fields of the case before out of this one.
    ARRB = ARRCPTB_Rec{};
    ARRB.ReceiptNumber = receipt;
    ARRB.CustomerID = c.customer ? customer : 0;
    // Filled in for each case, though it must print just when the customer id is 0; with a
    // customer, the customer's name is expected instead.
    ARRB.MiscSource = "Walk-in Buyer";
    ARRB.MiscReceipt = c.misc;
    ARRB.Description = c.description;
    ReportFilter = "Receipt";
    Script s;
    s.expectMessage("How many copies of the credit card receipt?").answer(1);
    run(s);
    ASSERT_EQ(printed.runs, 1);
    // The line breaks on both sides make the heading a whole item, so a receipt without a
    // description fails if anything follows "Miscellaneous Receipt".
    EXPECT_TRUE(printed.has(std::string("\n") + c.heading + "\n")) << printed.text();
    if (c.misc) {
      EXPECT_FALSE(printed.has("Trade Invoice Receipt"));
    }
    ASSERT_EQ(printed.layouts.size(), 1u);
    EXPECT_THAT(report::pageFaultLines(printed.layouts[0]), ::testing::IsEmpty());
    // Returns the box of the first item with exactly this text, blanks included. A missing text is
    // recorded as a failure and gives an empty box, so the comparisons below still run.
    const auto at = [&](std::string_view text) {
      for (const report::TextItem& t : printed.texts)
        if (t.text == text) return t.box;
      ADD_FAILURE() << "no \"" << text << "\"";
      return report::Rect{};
    };
    const report::Rect caption = at("Sold To:"), name = at(c.customer ? "Acme Builders" : "Walk-in Buyer");
    EXPECT_EQ(name.y, caption.y) << "the name on the caption's line";
    // A box ends at x + w on the right and at y + h below, with y growing down the page; the
    // address checks use the same sums.
    EXPECT_GE(name.x, caption.x + caption.w) << "the name right of the caption";
    if (c.customer) {
      const report::Rect line1 = at("Suite 400"), line2 = at("Denver, CO  80202");
      EXPECT_EQ(line1.x, name.x);
      EXPECT_EQ(line2.x, name.x);
      EXPECT_GE(line1.y, name.y + name.h) << "the address under the name";
      EXPECT_GE(line2.y, line1.y + line1.h);
    }
    // Nothing of the block stands above its caption.
    const report::Rect number = at("Receipt #: " + std::to_string(receipt));
    EXPECT_EQ(number.y, caption.y);
  }
}

TEST_F(CardReceiptTest, RollPaperSignsForCreditCardsOnly) {
  // Switches the receipt to roll paper; the tests above leave this setting out and get letter
  // paper.
  setting("ReceiptPrinterPaper", "Roll");
  struct Case {
    const char *type, *brand, *kindText;
    bool signature;
    const char* entry;
  };
  // The brand decides the entry text: a row with one prints "Swiped" and a blank one prints
  // "Hand". The signature goes by the payment type, so the swiped gift card has none.
  const Case cases[] = {
      {"Credit", "VISA", "Credit Card:", true, "Swiped"},
      {"Debit", "", "Debit Card:", false, "Hand"},
      {"PrePaid", "PrePaid", "Gift Card:", false, "Swiped"},
  };
  Long receipt = 900;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    printed = Printed{};
    ++receipt;
    addPayment(0, receipt, c.type, "6035710000009876", c.brand, "R1");
    ARRB = ARRCPTB_Rec{};
    ARRB.ReceiptNumber = receipt;
    ARRB.MiscSource = "Walk-in Buyer";
    ARRB.JobID = "J-7";
    // The job's name is put straight into the buffer, as the receipt's other fields are, and no
    // job row is added.
    JCH.JobName = "Main Street Remodel";
    ReportFilter = "Receipt";
    Script s;
    s.expectMessage("How many copies of the credit card receipt?").answer(2);
    run(s);
    ASSERT_EQ(printed.runs, 1);
    // The second answer asks for two copies, which reach the printer as the report's copy count;
    // the report itself still runs once.
    EXPECT_EQ(printed.copies, 2);
    EXPECT_TRUE(printed.has("Receipt #: " + std::to_string(receipt)));
    EXPECT_TRUE(printed.has("Walk-in Buyer")) << printed.text();
    EXPECT_TRUE(printed.has("Receipt for Job (J-7) Main Street Remodel"));
    EXPECT_TRUE(printed.has(c.kindText));
    EXPECT_TRUE(printed.has(std::string(c.entry) + "\n"));
    EXPECT_TRUE(printed.has("XXXX9876"));
    EXPECT_EQ(printed.has("Signature"), c.signature);
    // The rule under the customer runs level across the roll; the line to sign on runs level
    // from the end of "Signature" to the roll's edge.
    ASSERT_EQ(printed.rules.size(), c.signature ? 2u : 1u);
    for (const report::LineItem& l : printed.rules) EXPECT_EQ(l.y1, l.y2) << "a slanted rule";
    EXPECT_EQ(printed.rules[0].x2 - printed.rules[0].x1, 2800);
    if (c.signature) {
      const report::LineItem& sign = printed.rules[1];
      // If the word were missing this loop would check nothing; the expectation on "Signature"
      // above catches that case.
      for (const report::TextItem& t : printed.texts)
        if (t.text == "Signature") {
          EXPECT_GE(sign.x1, t.box.x + t.box.w);
          EXPECT_GT(sign.y1, t.box.y);
          EXPECT_LE(sign.y1, t.box.y + t.box.h);
        }
      // The signature line must end where the rule under the customer ends.
      EXPECT_EQ(sign.x2, printed.rules[0].x2);
    }
  }
}

TEST_F(CardReceiptTest, NoReceiptOrAnUnknownPaperPrintsNothing) {
  const Long inv = addInvoice("INV-1", 2);
  // The invoice and its payment both exist, so a run that prints nothing here is stopped by the
  // answer or by the paper, not by lack of data.
  addPayment(inv, 0, "Credit", "4111111111111234", "", "REF1");
  ReportFilter = "Invoice";
  DECIMALVARIABLE = inv;
  {
    Script s;
    // The third answer to the copies question means no receipt; the first two give one and two
    // copies in the tests above.
    s.expectMessage("How many copies of the credit card receipt?").answer(3).expectMessage("Nothing to Print.").answer(1);
    run(s);
    EXPECT_EQ(printed.runs, 0);
  }
  // The question is now answered with one copy, so it is the paper size alone that ends this run.
  setting("ReceiptPrinterPaper", "A4");
  {
    Script s;
    s.expectMessage("How many copies of the credit card receipt?").answer(1).expectMessage("Nothing to Print.").answer(1);
    run(s);
    EXPECT_EQ(printed.runs, 0);
  }
}

TEST_F(CardReceiptTest, TheFirstReceiptAsksForThePrinterAndItsPaper) {
  // Takes away the setting made by the fixture. ReceiptPrinterName is blank as well, so the run
  // has no receipt printer to fall back on.
  setting("ReceiptPrinter", "");
  const Long inv = addInvoice("INV-2", 3);
  addPayment(inv, 0, "Credit", "4111111111111234", "", "REF1");
  // This job is added as a row, and the invoice's job id J-100 leads to it; the heading below must
  // show its name.
  TestCompany::add(JCHEADER, [] {
    JCH.JobID = "J-100";
    JCH.JobName = "Harbor Bridge";
  });
  ReportFilter = "Invoice";
  DECIMALVARIABLE = inv;
  Script s;
  // The script fixes the order of the questions: printer, then paper, then copies. The second
  // paper answer is the roll, as the saved setting shows.
  s.expectPrinterDialog()
      .answer("Counter 2")
      .expectMessage("What size paper does this receipt printer use?", "Select Paper Size")
      .answer(2)
      .expectMessage("How many copies of the credit card receipt?")
      .answer(1);
  run(s);
  // The choice is kept in the variable and in the settings file, the printer together with its
  // paper, so a later receipt finds both on record.
  EXPECT_EQ(ar::ReceiptPrinterName.clip(), "Counter 2");
  EXPECT_EQ(GETINI("Quillon Corvane", "ReceiptPrinter", "", card.company.file("QYSetup.ini")), "Counter 2");
  EXPECT_EQ(GETINI("Quillon Corvane", "ReceiptPrinterPaper", "", card.company.file("QYSetup.ini")), "Roll");
  ASSERT_EQ(printed.runs, 1);
  EXPECT_EQ(printed.printer, "Counter 2");
  EXPECT_TRUE(printed.has("Retention Billing for Job (J-100) Harbor Bridge")) << printed.text();
  EXPECT_EQ(printerName(), "Office");
}

}  // namespace
}  // namespace cardtest
