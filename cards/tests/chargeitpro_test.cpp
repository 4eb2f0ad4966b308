/*
 * Drives a card program run from the choice of a stored card, through the command line, to the
 * result read back from the program's file. The fixture puts a simulator where the module looks
 * for the card program, and each test's script answers the windows and messages in their order.
 * Results arrive as rows of the CardProgramResult queue, which is shared by the whole process and
 * so is emptied before each test.
 */
#include "cards/chargeitpro.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "cards/tests/card_company.h"
#include "platform/runtime/files.h"
#include "platform/runtime/ini.h"
#include "platform/suite/crvdata/ar/arlimits.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/sys/import.h"
#include "platform/suite/crvdata/sys/userfile.h"
#include "platform/suite/testing/company.h"
#include "platform/ui/script.h"
#include "platform/ui/ui.h"

namespace cardtest {
namespace {

using namespace crv;
using namespace crv::ui;
using crv::ar::CardProgramResult;

class CardProgramRunTest : public ::testing::Test {
 protected:
  CardProgramRunTest() {
    folder = card.company.file("ChargeItPro");
    std::filesystem::create_directories(folder);
    // The card program of this installation: our simulator, under the name the module runs.
    std::filesystem::create_symlink(CRV_CARD_PROGRAM, folder + "/CIPCMD.exe");
    // The module finds the program through this setting, so the simulator's folder must be written
    // here before a run.
    PUTINI("Quillon Corvane", "ChargeItPro Folder", folder, card.company.file("QYSetup.ini"));
    // The command lines expected below carry this user's first and last name as the cashier.
    TestCompany::add(USERFILE, [] {
      USR.UserID = "ABC";
      USR.FirstName = "Pat";
      USR.LastName = "Lee";
    });
    // Customer 7 has two cards and customer 8 has one, so a list of two rows also shows that
    // another customer's card is left out. One number is stored in full and the others already
    // masked.
    addProfile(7, "VISA", "4111111111111111", "12/27", 5001);
    addProfile(7, "M/C", "XXXXXXXXXXXX4444", "01/28", 5002);
    addProfile(8, "AMEX", "XXXXXXXXXXX0005", "03/29", 6001);
    FREE(CardProgramResult);
  }

  static void addProfile(Long customer, const char* type, const char* number, const char* expires, Long profile) {
    TestCompany::add(ARLIMITS, [=] {
      ARL.Report = "CustomerCreditCard";
      ARL.CustomerFrom = customer;
      ARL.CardType = type;
      ARL.CardNumberText = number;
      ARL.CardExpires = expires;
      ARL.CardProfile = profile;
    });
  }

  // The command line as the module shows it.
  std::string commandLine(const std::string& options) const {
    // These options are alike in all runs; a test passes just the part that changes with the
    // customer, order, invoice, amount and card.
    return folder + "/CIPCMD.exe -aa:" + card.company.dir() + "/CIPSetup.xml -ab:CreditSale -ac:" + folder +
           "/cipout_ABC.txt -ad:txt " + options;
  }

  static void run(Script& s, ULong customer, const char* po, const char* invoice, Real amount) {
    // The amount goes in as the second and again as the last argument, and the command line shows
    // it under both `-be` and `-bn`.
    runWithScript(s, [=] { ar::ChargeItProProcess("CreditSale", amount, customer, po, invoice, amount); });
  }

  CardCompany card;
  std::string folder;
};

TEST_F(CardProgramRunTest, AStoredCardIsChargedByItsProfileAndTheResultIsRead) {
  Script s;
  // Both rows show four digits behind XXXX, whether the stored number was whole or masked. Picking
  // the second row must put its profile, 5002, into the command line.
  s.expectWindow("Select a Credit Card")
      .expectRows("?List", 2)
      .expectRow("?List", 1, {"VISA", "XXXX1111", "12/27"})
      .expectRow("?List", 2, {"M/C", "XXXX4444", "01/28"})
      .pickRow("?List", 2)
      .press("?Proceed")
      .expectMessage(commandLine("-be:1,234.50 -bj:Pat Lee -bl:7 -bm:PO-77 -br:INV-1001 -bn:1,234.50 -bs:5002"))
      .answer(BUTTON::OK);
  run(s, 7, "PO-77", "INV-1001", 1234.5);
  EXPECT_EQ(GLOBALRESPONSE, RequestCancelled) << "the run never completes a request";
  ASSERT_EQ(CardProgramResult.RECORDS(), 1);
  GET(CardProgramResult, 1);
  const ar::CardProgramResultEntry& r = CardProgramResult.buffer();
  EXPECT_EQ(r.Result.clip(), "APPROVED");
  EXPECT_EQ(r.ApprovedAmount, Decimal::fromScaled(123450, 2));
  EXPECT_EQ(r.ProfileNumber, 5002);
  EXPECT_EQ(r.Cashier.clip(), "Pat Lee");
  EXPECT_EQ(r.InvoiceNumber.clip(), "INV-1001");
  // This equals the profile number that was sent, not the 4444 of the stored card.
  EXPECT_EQ(r.Last4.clip(), "5002");
  EXPECT_FALSE(r.ReferenceNumber.blank());
  EXPECT_FALSE(EXISTS(NAME(IMPORT))) << "the copy of the result is not left behind";
}

TEST_F(CardProgramRunTest, ACardNotInTheListLeavesOutTheProfile) {
  Script s;
  // The second choice stands for a card outside the list, so the command line ends without `-bs`
  // although customer 7 has stored profiles.
  s.choose("?LOC:SELECTEDCARD", 2)
      .press("?Proceed")
      .expectMessage(commandLine("-be:20.13 -bj:Pat Lee -bl:7 -bm:PO-1 -br:INV-2 -bn:20.13"))
      .answer(BUTTON::OK);
  run(s, 7, "PO-1", "INV-2", 20.13);
  ASSERT_EQ(CardProgramResult.RECORDS(), 1);
  GET(CardProgramResult, 1);
  // The simulator declines this run of 20.13; a decline still leaves one result row, with its
  // reason.
  EXPECT_EQ(CardProgramResult.buffer().Result.clip(), "DECLINED");
  EXPECT_EQ(CardProgramResult.buffer().ResultMessage.clip(), "Do Not Honor");
}

TEST_F(CardProgramRunTest, ACashCustomerHasNoStoredCardsAndBlankNumbersAreNamed) {
  Script s;
  // For customer 0 the window opens even though the list is empty. The missing customer, order and
  // invoice are replaced by words, so each option still has a value.
  s.expectWindow("Select a Credit Card")
      .expectRows("?List", 0)
      .press("?Proceed")
      .expectMessage(commandLine("-be:5.00 -bj:Pat Lee -bl:CashCustomer -bm:NoPONumber -br:NoInvoiceNumber -bn:5.00"))
      .answer(BUTTON::OK);
  run(s, 0, "", "", 5);
  ASSERT_EQ(CardProgramResult.RECORDS(), 1);
}

TEST_F(CardProgramRunTest, ACustomerWithoutStoredCardsGoesStraightToTheProgram) {
  Script s;
  // No window is expected here: the first thing the script meets is the command line, since
  // customer 9 has no card to choose from.
  s.expectMessage(commandLine("-be:9.99 -bj:Pat Lee -bl:9 -bm:P -br:I -bn:9.99")).answer(BUTTON::OK);
  run(s, 9, "P", "I", 9.99);
  ASSERT_EQ(CardProgramResult.RECORDS(), 1);
  GET(CardProgramResult, 1);
  EXPECT_EQ(CardProgramResult.buffer().Result.clip(), "APPROVED");
}

TEST_F(CardProgramRunTest, CancelRunsNothing) {
  Script s;
  s.expectWindow("Select a Credit Card").press("?Cancel");
  run(s, 7, "P", "I", 9.99);
  EXPECT_EQ(GLOBALRESPONSE, RequestCancelled);
  // A cancelled choice must leave neither a queue row nor a result file, which shows that the
  // program was not started.
  EXPECT_EQ(CardProgramResult.RECORDS(), 0);
  EXPECT_FALSE(EXISTS(ar::cardProgramResultFile()));
}

TEST_F(CardProgramRunTest, ResultLinesGiveTheirValuesAndAMissingFileGivesNothingStale) {
  {
    std::ofstream out(ar::cardProgramResultFile(), std::ios::binary);
    // Fields are taken by the place of their line, and a value starts two characters after the
    // first colon. "Result: APPROVED" gives APPROVED, "TransactionType:CreditSale" loses its C,
    // and a later colon, as in "R: 42", belongs to the value. A line without a colon is read from
    // its second character.
    out << "Result: APPROVED\r\n"
        << "XNo colon here\r\n"
        << "TransactionType:CreditSale\r\n"
        << "ReferenceNumber: R: 42\r\n"
        << "ApprovedAmount: 12.345\r\n";
    for (int i = 6; i <= 28; ++i) out << "Line" << i << ": " << (i == 13 ? "77" : "v") << "\r\n";
  }
  ar::ChargeItProReadFile();
  ASSERT_EQ(CardProgramResult.RECORDS(), 1);
  GET(CardProgramResult, 1);
  const ar::CardProgramResultEntry& r = CardProgramResult.buffer();
  EXPECT_EQ(r.Result.clip(), "APPROVED");
  EXPECT_EQ(r.ResultMessage.clip(), "No colon here") << "from the second character on";
  EXPECT_EQ(r.TransactionType.clip(), "reditSale") << "the second character after the colon";
  EXPECT_EQ(r.ReferenceNumber.clip(), "R: 42");
  // The amount is kept with two decimals, so 12.345 is rounded up to 12.35.
  EXPECT_EQ(r.ApprovedAmount, Decimal::fromScaled(1235, 2));
  EXPECT_EQ(r.ProfileNumber, 77);
  EXPECT_EQ(r.Last4.clip(), "v");

  // With the file gone, a second read must replace the row and not add to it: the count stays 1
  // and the fields are blank.
  REMOVE(ar::cardProgramResultFile());
  ar::ChargeItProReadFile();
  ASSERT_EQ(CardProgramResult.RECORDS(), 1);
  GET(CardProgramResult, 1);
  EXPECT_TRUE(CardProgramResult.buffer().Result.blank()) << "the run before is not read again";
}

}  // namespace
}  // namespace cardtest
