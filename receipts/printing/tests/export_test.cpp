// The posted-receipts export: the exact line, column by column, and the window's tags, date
// range and file.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/abc/opendocument.h"
#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/ar/arinvrec.h"
#include "platform/suite/crvdata/ar/arrcpt.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/ui/script.h"
#include "receipts/printing/exportline.h"
#include "receipts/printing/receiptprinting.h"
#include "receipts/printing/tests/printing_company.h"

namespace printingtest {
namespace {

using namespace crv;
using namespace crv::ui;
using namespace crv::ar::receiptprint;

TEST(ExportLine, EveryColumnStandsWhereTheLayoutPutsIt) {
  const std::string line = exportLine(42, dec("125.5"), "INV-2026-0031", DATE(3, 7, 2016), "1042");
  // The column widths add up to the fixed length: 6 + 10 + 10 + 8 + 6 + 39 blanks + 1 for the
  // closing full stop = 80.
  ASSERT_EQ(line.size(), 80u);
  EXPECT_EQ(line.substr(0, 6), "42    ");
  // The amount is padded with zeros to ten characters and always gets two decimals, so 125.5
  // becomes 0000125.50.
  EXPECT_EQ(line.substr(6, 10), "0000125.50");
  // The 13 characters of INV-2026-0031 are cut to the 10 of the column, leaving no gap before the
  // date.
  EXPECT_EQ(line.substr(16, 10), "INV-2026-0");
  EXPECT_EQ(line.substr(26, 8), "03/07/16");
  EXPECT_EQ(line.substr(34, 6), "1042  ");
  EXPECT_EQ(line.substr(40, 39), std::string(39, ' '));
  EXPECT_EQ(line.substr(79), ".");
}

TEST(ExportLine, LongValuesAreCutNegativeAmountsKeepTheWidthAndNothingBreaksTheLine) {
  const std::string line = exportLine(12345678, dec("-3.2"), "A\tB\nC", DATE(12, 31, 2025), "CHK\r\n123456");
  ASSERT_EQ(line.size(), 80u);
  EXPECT_EQ(line.substr(0, 6), "123456");
  // The minus sign takes the first of the ten places and the zeros follow it, so the next column
  // does not shift.
  EXPECT_EQ(line.substr(6, 10), "-000003.20");
  // The tab and the line feed each turn into one blank, giving "A B C" and five blanks of padding.
  EXPECT_EQ(line.substr(16, 10), "A B C     ");
  // Carriage return and line feed become two blanks, so the value reads "CHK  123456" and its
  // first six characters are "CHK  1".
  EXPECT_EQ(line.substr(34, 6), "CHK  1");
  EXPECT_EQ(line.find_first_of("\t\r\n"), std::string::npos);
}

class ExportWindow : public ::testing::Test {
 protected:
  PrintingCompany co;

  // The receipt number is not set here but read back from the global ARR buffer after the add, so
  // it has to be returned before another receipt is added.
  Long posted(Long customer, Date date, const std::string& amount, const std::string& check) {
    TestCompany::add(ARRCPT, [&] {
      ARR.CustomerID = customer;
      ARR.ReceiptDate = date;
      ARR.Amount = dec(amount);
      ARR.CheckNumber = check;
      ARR.Posted = 1;
    });
    return ARR.ReceiptNumber;
  }
  static Long invoice(Long customer, const std::string& number) {
    TestCompany::add(ARINV, [&] {
      ARI.CustomerID = customer;
      ARI.InvoiceNo = number;
      ARI.Posted = 1;
    });
    return ARI.InvoiceID;
  }
  // Links a receipt to an invoice it paid. The export writes one line for each such link, with the
  // amount applied and not the receipt's total.
  static void applied(Long receipt, Long invoice, const std::string& amount) {
    TestCompany::add(ARINVREC, [&] {
      ARIR.ReceiptNumber = receipt;
      ARIR.InvoiceID = invoice;
      ARIR.AmountReceived = dec(amount);
    });
  }
  static std::string slurp(const std::string& path) {
    // Binary mode keeps the line ends exactly as the export wrote them.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
};

TEST_F(ExportWindow, TaggedReceiptsOfTheDateRangeExportOneLinePerInvoiceTheyPaid) {
  // One receipt of 225.50 is split over two invoices, so it must give two lines, of 125.50 and
  // 100.00.
  const Long march = posted(42, DATE(3, 7, 2016), "225.50", "1042");
  applied(march, invoice(42, "INV-2026-0031"), "125.5");
  applied(march, invoice(42, "INV-7"), "100");
  const Long april = posted(7, DATE(4, 2, 2016), "10.00", "77");
  applied(april, invoice(7, "INV-9"), "10");
  posted(7, DATE(3, 20, 2016), "5.00", "78");  // applied to nothing: no line
  // The list of offered documents is shared by the process; emptying it makes the later count of
  // one belong to this run.
  abc::ClearOfferedDocuments();
  const std::string file = co.company.dir() + "/receipts.txt";

  Script s;
  s.expectWindow("Export Posted Receipt Information").expectRows("?List", 3);
  // The range drops the receipt of 2 April and leaves those of 7 and 20 March, hence two rows
  // instead of three. Tagging all comes after this, and the receipt of 20 March adds no line
  // although it is listed.
  s.check("?SelectedDates").type("?DateFrom", "3/1/16").type("?DateTo", "3/31/16").expectRows("?List", 2);
  s.press("?DASTAGALL").press("?Proceed");
  s.expectFileDialog("Save As").answer(file);
  s.press("?Close");
  runWithScript(s, [] { ExportPostedReceipts(); });

  const std::string out = slurp(file);
  const std::string one = "42    0000125.50INV-2026-003/07/161042  " + std::string(39, ' ') + ".";
  const std::string two = "42    0000100.00INV-7     03/07/161042  " + std::string(39, ' ') + ".";
  EXPECT_NE(out.find(one), std::string::npos) << out;
  EXPECT_NE(out.find(two), std::string::npos) << out;
  EXPECT_EQ(out.find("INV-9"), std::string::npos) << "April is outside the range";
  ASSERT_EQ(abc::OfferedDocuments().size(), 1u) << "the file goes to the user's editor";
  EXPECT_NE(abc::OfferedDocuments()[0].find("receipts.txt"), std::string::npos);
  EXPECT_EQ(RECORDS(TAGQUE), 0) << "the tags are the window's own";
}

TEST_F(ExportWindow, CancellingTheSaveDialogWritesNothing) {
  const Long r = posted(42, DATE(3, 7, 2016), "1.00", "1");
  // The receipt is applied to an invoice so that there is a line to export, and only the cancelled
  // dialog stops it.
  applied(r, invoice(42, "INV-1"), "1");
  const std::string file = co.company.dir() + "/never.txt";
  Script s;
  s.expectWindow("Export Posted Receipt Information").press("?DASTAG").press("?Proceed");
  s.expectFileDialog("Save As").cancel();
  // The dialog cancelled, the receipt stays tagged and the window open.
  s.expectRow("?List", 1, {"*", "3/07/16", "42", "Works;River", "1.00"}).press("?Close");
  runWithScript(s, [] { ExportPostedReceipts(); });
  EXPECT_FALSE(EXISTS(file));
}

}  // namespace
}  // namespace printingtest
