/*
 * Covers receipts that are credited to a ledger account instead of being applied to invoices,
 * entered through the receipts hub. Each script starts in the hub, inserts, picks the
 * miscellaneous type and works in the form; runHub plays it, and the ARRCPTB table is checked
 * afterwards. A successful save opens the form again on a fresh receipt, so the scripts cancel
 * that one before closing the hub. The tests cover the open invoice warning, the layout, the
 * deposit reference rule and the confirmation for control accounts.
 */
#include "receipts/updatearmiscrecpt.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/suite/crvdata/ar/arrcptb.h"
#include "platform/suite/crvdata/gl/glmaster.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/ui/layoutcheck.h"
#include "platform/ui/script.h"
#include "platform/ui/ui.h"
#include "receipts/browsearrecpt.h"
#include "receipts/tests/receipt_company.h"

namespace {

using namespace crv;
using namespace crv::ui;
using namespace crv::ar;
using crvtest::invoiceRow;
using crvtest::runHub;

class MiscReceiptTest : public ::testing::Test {
 protected:
  crvtest::ReceiptCompany co;
};

TEST_F(MiscReceiptTest, AReceiptFromACustomerWithOpenInvoicesWarnsAndSavesToALedgerAccount) {
  // The last two arguments are the customer and the invoice number. With 10 and 9 the two possible
  // orders differ: sorted as numbers, 9 would be the first row.
  co.invoice(Decimal(80), Decimal(0), crvtest::kNoExpiry, "", Decimal(0), "1200", 1, "10");
  co.invoice(Decimal(40), Decimal(0), crvtest::kNoExpiry, "", Decimal(0), "1200", 1, "9");
  Script s;
  s.expectWindow("Receipts Entry")
      .press("?INSERT:2")
      .expectWindow("Receipt Type")
      .press("?MiscReceipt")
      .expectWindow("Adding a Receipt in Batch (5) Deposits")
      .type("?EnteredCustomer", "1")
      .expectWindow("Warning: Open Invoices Found")
      .expectRows("?List", 2)
      .expectRow("?List", 1, {"10"})  // invoice numbers sort as text
      .press("?OK")
      .expectWindow("Adding a Receipt in Batch (5) Deposits")
      .type("?ARRB:Amount", "75.00")
      .type("?ARRB:CreditAccount", "4000")
      .press("?OK")
      .expectWindow("Adding a Receipt in Batch (5) Deposits")  // a fresh receipt
      .press("?Cancel")
      .expectWindow("Receipts Entry")
      .expectRows("?BROWSE:1", 1)
      .press("?CLOSE");
  runHub(s);
  // The form was opened twice but saved once; the cancelled fresh receipt must leave no row
  // behind.
  EXPECT_EQ(co.company.count("ARRCPTB"), 1);
  // EnteredBy is blank on a finished receipt, whereas a receipt whose number is only reserved
  // carries the user there.
  EXPECT_EQ(co.company.count("ARRCPTB", "\"MiscReceipt\" = 1 AND \"CreditAccount\" = '4000' AND \"EnteredBy\" = ''"), 1);
}

TEST_F(MiscReceiptTest, TheFormsFieldsSitBelowItsTabStripAndCrossNothing) {
  Script s;
  s.expectWindow("Receipts Entry")
      .press("?INSERT:2")
      .expectWindow("Receipt Type")
      .press("?MiscReceipt")
      .expectWindow("Adding a Receipt in Batch (5) Deposits")
      .run([] {
        // This runs while the form is open, so the top window is the form and its controls can be
        // measured.
        Window& w = topWindow();
        // The tab strip takes the top of the sheet: a field drawn there sits on the tabs.
        const int below = w["?ReceiptSheet"].y() + 16;
        for (const char* id : {"?ARRB:Amount:Prompt", "?ARRB:Amount", "?ARRB:DepositRef", "?LOC:CreditDesc"})
          EXPECT_GE(w[id].y(), below) << id;
        EXPECT_EQ(w["?LOC:CreditDesc"].y(), w["?ARRB:CreditAccount"].y()) << "the description on its account's row";
        // The crossings are gathered into one string so that a single failure names them all.
        std::string crossed;
        for (const std::string& c : overlappingControls(w)) crossed += " " + c + ";";
        EXPECT_TRUE(crossed.empty()) << crossed;
        const Control& sheet = w["?ReceiptSheet"];
        // The lower edge of Description may touch the sheet's lower edge but not pass it, and OK
        // starts at that edge or below. With a sheet at 10 and 200 high, the limit for both would
        // be 210.
        EXPECT_LE(w["?ARRB:Description"].y() + w["?ARRB:Description"].height(), sheet.y() + sheet.height());
        EXPECT_GE(w["?OK"].y(), sheet.y() + sheet.height());
      })
      .press("?Cancel")
      .expectWindow("Receipts Entry")
      .press("?CLOSE");
  runHub(s);
}

TEST_F(MiscReceiptTest, TheSameDepositReferenceToAnotherCheckingAccountIsRefused) {
  // An earlier receipt in the same batch used DEP-7 for account 1250. The script leaves the
  // checking account of the new receipt at its default, which has to be another one for the
  // refusal to occur.
  crv::TestCompany::add(ARRCPTB, [] {
    ARRB.BatchID = 5;
    ARRB.MiscReceipt = 1;
    ARRB.MiscSource = "Earlier";
    ARRB.Amount = 5;
    ARRB.DepositRef = "DEP-7";
    ARRB.GLAccount = "1250";
  });
  Script s;
  // The reference is typed with a leading blank and in lower case and still counts as DEP-7, while
  // the message quotes it as typed. The second receipt source takes a free text payer, so no
  // customer is entered and no invoice warning comes up.
  s.expectWindow("Receipts Entry")
      .press("?INSERT:2")
      .expectWindow("Receipt Type")
      .press("?MiscReceipt")
      .expectWindow("Adding a Receipt in Batch (5) Deposits")
      .choose("?ReceiptSource", 2)
      .type("?ARRB:MiscSource", "Scrap dealer")
      .type("?ARRB:Amount", "20.00")
      .type("?ARRB:DepositRef", " dep-7")
      .type("?ARRB:CreditAccount", "4000")
      .press("?OK")
      .expectBeep(SOUND::SystemExclamation)
      .expectMessage("Deposit Reference ' dep-7' has already |been used for a deposit to checking account 1250.|The "
                     "same deposit reference number cannot be used for |deposits to two different accounts.",
                     "Invalid Deposit Reference", ICON::Exclamation)
      .answer(BUTTON::OK)
      .press("?Cancel")
      .expectWindow("Receipts Entry")
      .press("?CLOSE");
  runHub(s);
  // Only the earlier receipt remains, so the refused one was not stored.
  EXPECT_EQ(co.company.count("ARRCPTB"), 1);
}

// A credit straight to a control account of the settings is confirmed first, with the category
// and the ledger of the first setting that holds the account; "No" keeps the form open on the
// account, "Yes" saves.
struct ControlCase {
  const char* account;
  std::string category;  // with its leading blanks, 60 characters
  // Appears twice in the question, as the ledger being by-passed and as the one that may go out of
  // balance.
  const char* ledger;
};

// Takes the company from MiscReceiptTest and adds the parameter, so each case runs in a company of
// its own.
class ControlAccountTest : public MiscReceiptTest, public ::testing::WithParamInterface<ControlCase> {};

TEST_P(ControlAccountTest, AChargeToAControlAccountIsConfirmedFirst) {
  const ControlCase c = GetParam();
  // Gives each setting its own account except 2010, which is set for both SubcontractsPayable and
  // JobIncomeOnOpenJobs to test which one names the category. Account 1200 is not set here, so its
  // case relies on the settings the company starts with.
  co.company.exec(
      "UPDATE \"SYSTEMS\" SET \"APAccount\" = '2000', \"SubcontractsPayable\" = '2010', \"RetentionPayable\" = '2020', "
      "\"RetentionReceivable\" = '1300', \"LaborCostsOnOpenJobs\" = '1410', \"MaterialCostsOnOpenJobs\" = '1420', "
      "\"SubcontractCostsOnOpenJobs\" = '1430', \"EquipmentCostsOnOpenJobs\" = '1440', "
      "\"GeneralCostsOnOpenJobs\" = '1450', \"BurdenCostsOnOpenJobs\" = '1460', \"JobIncomeOnOpenJobs\" = '2010'");
  // The credited account needs a ledger record, but the company already has some of these numbers,
  // so one is added only where it is missing.
  if (co.company.count("GLMASTER", std::string("\"Account\" = '") + c.account + "'") == 0) {
    crv::TestCompany::add(GLMASTER, [&] {
      GLM.Account = c.account;
      GLM.Description = "Control";
    });
  }
  // The question contains this same name as its module. GNAME is global, so it is emptied again
  // after the run to keep it out of later tests.
  GNAME = "Accounts Receivable";
  const std::string question =
      "You have entered an account number which is currently set up|as a Control Account for the Accounts "
      "Receivable| module & category shown below:||" +
      c.category + "||If you post directly to this account, by-passing the |" + c.ledger +
      ", you run the risk of losing |the balance between the General Ledger and the |" + c.ledger +
      "||Are you sure you wish to charge to this account?";
  Script s;
  // The answers go by button position: 1 is No and 2 is Yes. After No the focus returns to the
  // account with the entry still in place, so pressing OK again without typing brings up the same
  // question.
  s.expectWindow("Receipts Entry")
      .press("?INSERT:2")
      .expectWindow("Receipt Type")
      .press("?MiscReceipt")
      .expectWindow("Adding a Receipt in Batch (5) Deposits")
      .choose("?ReceiptSource", 2)
      .type("?ARRB:MiscSource", "Scrap dealer")
      .type("?ARRB:Amount", "20.00")
      .type("?ARRB:CreditAccount", c.account)
      .press("?OK")
      .expectBeep(SOUND::SystemExclamation)
      .expectMessage(question, "Confirm Charge to Control Account", ICON::Question)
      .withButtons("&No|&Yes")
      .answer(1)
      .expectWindow("Adding a Receipt in Batch (5) Deposits")
      .expectFocus("?ARRB:CreditAccount")
      .press("?OK")
      .expectBeep(SOUND::SystemExclamation)
      .expectMessage(question, "Confirm Charge to Control Account", ICON::Question)
      .answer(2)
      .expectWindow("Adding a Receipt in Batch (5) Deposits")  // saved: a fresh receipt
      .press("?Cancel")
      .expectWindow("Receipts Entry")
      .press("?CLOSE");
  runHub(s);
  GNAME = "";
  // A count of 1 shows both halves at once: No stored nothing and Yes stored one receipt.
  EXPECT_EQ(co.company.count("ARRCPTB", std::string("\"CreditAccount\" = '") + c.account + "'"), 1);
}

// Builds the category line as the question shows it: blanks in front, the name, then blanks up to
// 60 characters. With 20 blanks and the 16 characters of Accounts Payable, 24 blanks follow. The
// longest name used here ends at 42, so resize pads and does not cut.
std::string category(int blanks, const std::string& name) {
  std::string c = std::string(static_cast<std::size_t>(blanks), ' ') + name;
  c.resize(60, ' ');
  return c;
}

// One case for a payable, a shared, two receivable and two job cost accounts, so that each ledger
// name is reached. The last argument builds the test names from the account; GoogleTest needs
// these to be unique and made of letters, digits or underscores, which the plain account numbers
// satisfy.
INSTANTIATE_TEST_SUITE_P(
    Settings, ControlAccountTest,
    ::testing::Values(ControlCase{"2000", category(20, "Accounts Payable"), "Accounts Payable Ledger"},
                      // held by two settings: the first in order names it
                      ControlCase{"2010", category(19, "Subcontracts Payable"), "Accounts Payable Ledger"},
                      ControlCase{"1200", category(19, "Accounts Receivable"), "Accounts Receivable Ledger"},
                      ControlCase{"1300", category(20, "Retention Receivable"), "Accounts Receivable Ledger"},
                      ControlCase{"1410", category(17, "Labor Costs on Open Jobs"), "Job Cost Ledger"},
                      ControlCase{"1460", category(17, "Burden Costs on Open Jobs"), "Job Cost Ledger"}),
    [](const ::testing::TestParamInfo<ControlCase>& i) { return std::string("Account") + i.param.account; });

}  // namespace
