// The receipts hub's print buttons reach the real reports: the cash receipt of the whole
// highlighted batch and the deposit ticket of that batch, each made into its PDF.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/suite/crvdata/globals.h"
#include "platform/ui/script.h"
#include "receipts/browsearrecpt.h"
#include "receipts/printing/tests/printing_company.h"

namespace printingtest {
namespace {

using namespace crv;
using namespace crv::ui;

TEST(ReceiptsHubPrints, TheCashReceiptAndTheDepositTicketPrintFromTheirButtons) {
  PrintingCompany co;
  co.receipt(5, 42, "125.50", "1042998877");
  co.receipt(5, 7, "80.00", "2211");
  UNIVERSALREPORT = 1;  // straight to the PDF, no previewer to answer
  Script s;
  s.expectWindow("Receipts Entry")
      .press("?PRINT")
      .expectMessage("Do you want to print the Highlighted receipt or All|receipts in the highlighted batch?")
      .answer("&All")
      .expectWindow("Receipts Entry")
      .press("?PRINTDEPOSIT")
      .expectMessage("Print on blank paper or pre-printed form?", "Select Printing Type")
      .answer(1)
      .expectWindow("Receipts Entry")
      .press("?CLOSE");
  runWithScript(s, [] {
    GLOBALREQUEST = 0;
    ar::BrowseARRecpt();
  });
  UNIVERSALREPORT = 0;

  const std::string receipt = co.pdfText(co.ownPdf("Cash Receipt.pdf"));
  for (const char* t : {"RECEIPT", "River Works", "Acme Builders", "Check 1042998877", "$125.50", "$80.00"})
    EXPECT_NE(receipt.find(t), std::string::npos) << t << "\n" << receipt;
  const std::string ticket = co.pdfText(co.ownPdf("Deposit Ticket.pdf"));
  for (const char* t : {"First Coastal Bank", "1042998877", "2211", "205.50"})
    EXPECT_NE(ticket.find(t), std::string::npos) << t << "\n" << ticket;
}

}  // namespace
}  // namespace printingtest
