#include "invoices/updatearbatch.h"

#include <gtest/gtest.h>

#include "invoices/tests/entry_company.h"
#include "platform/components/crypto/secrets.h"
#include "platform/db/file.h"
#include "platform/suite/crvdata/ar/arbatch.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/sys/control.h"
#include "platform/ui/script.h"

namespace entrytest {
namespace {

using namespace crv;
using namespace crv::ui;

Long runForm(Script& s, Long request, UShort batch = 0) {
  runWithScript(s, [&] {
    if (batch) {
      OPEN(ARBATCH);
      CLEAR(ARB);
      ARB.BatchID = batch;
      GET(ARBATCH, ARB.KEYBATCHID);
    }
    GLOBALREQUEST = request;
    ar::UpdateARBatch();
  });
  return GLOBALRESPONSE;
}

class BatchFormTest : public ::testing::Test {
 protected:
  EntryCompany company;
};

TEST_F(BatchFormTest, ANewBatchIsTheUsersAndGoesToTheEndOfTheOrder) {
  EntryCompany::addBatch(3, "First");
  Script s;
  s.expectWindow("Adding an AR Invoice Batch")
      .expectText("?ARB:UserID", "ABC")
      .type("?ARB:BatchID", "12")
      .type("?ARB:Description", "April billing")
      .press("?OK");
  EXPECT_EQ(runForm(s, InsertRecord), RequestCompleted);
  EXPECT_EQ(company.count("ARBATCH", "\"BatchID\" = 12 AND \"SortID\" = 4 AND \"UserID\" = 'ABC' AND "
                                     "\"DefaultInvoiceType\" = 'T' AND \"WarnPrepaid\" = 1 AND \"ReInsert\" = 1"),
            1);
}

// The activity line is written in the batch's own save: the batch and its line together.
TEST_F(BatchFormTest, TheActivityLineIsSavedWithTheBatch) {
  GLO.LOGUSERACTIVITY = 2;
  Script s;
  s.expectWindow("Adding an AR Invoice Batch")
      .type("?ARB:BatchID", "12")
      .type("?ARB:Description", "April billing")
      .press("?OK");
  const Long response = runForm(s, InsertRecord);
  GLO.LOGUSERACTIVITY = 0;
  EXPECT_EQ(response, RequestCompleted);
  EXPECT_EQ(company.count("ARBATCH", "\"BatchID\" = 12"), 1);
  EXPECT_EQ(company.count("USERLOG", "\"Area\" = 'AR Invoices' AND \"Activity\" = 'Added invoice batch (12) April billing'"),
            1);
}

// A blank Batch ID would store batch 0, into which the batch list lets no invoice be entered.
TEST_F(BatchFormTest, ABlankBatchIdIsRefusedAndNothingIsStored) {
  Script s;
  s.expectWindow("Adding an AR Invoice Batch")
      .type("?ARB:Description", "No number")
      .press("?OK")
      .expectMessage("Please enter a Batch ID other than 0.", "Batch ID")
      .answer(BUTTON::OK)
      .expectFocus("?ARB:BatchID")
      .type("?ARB:BatchID", "14")
      .press("?OK");
  EXPECT_EQ(runForm(s, InsertRecord), RequestCompleted);
  EXPECT_EQ(company.count("ARBATCH", "\"BatchID\" = 0"), 0);
  EXPECT_EQ(company.count("ARBATCH", "\"BatchID\" = 14 AND \"Description\" = 'No number'"), 1);
}

// A system password longer than the old 20-character entry unlocks another user's batch: the
// entry keeps all of what is typed, up to the longest password there may be.
TEST_F(BatchFormTest, ALongSystemPasswordUnlocksTheBatch) {
  const std::string longPassword = "Correct Horse Battery Staple, Forty-Two Characters!";
  EntryCompany::addBatch(1, "Theirs", "PAT", 1);
  TestCompany::add(CONTROL, [&] { CTL.PasswordHash = crypto::hashSystemPassword(longPassword); });
  Script s;
  s.expectWindow("Changing an AR Invoice Batch")
      .expect("?Settings", PROP::Disable, 1)
      .press("?Override")
      .type("?Password", longPassword.substr(0, 20))
      .expectMessage("Please enter the correct System Password.", "Incorrect Password", ICON::Information)
      .answer(BUTTON::OK)
      .type("?Password", longPassword)
      .expect("?Settings", PROP::Disable, 0)
      .press("?Cancel");
  EXPECT_EQ(runForm(s, ChangeRecord, 1), RequestCancelled);
}

TEST_F(BatchFormTest, ANewNumberTakesTheInvoicesOnlyWithTheBatchsOwnSave) {
  EntryCompany::addBatch(1, "Old number", "PAT", 1);
  EntryCompany::addBatch(2, "Taken");
  EntryCompany::addInvoice(1, 1, 10);
  EntryCompany::addInvoice(1, 2, 20);
  TestCompany::add(CONTROL, [] { CTL.PasswordHash = crypto::hashPassword("HARBOR"); });
  // Another user's restricted batch with invoices: locked until the system password.
  {
    Script s;
    s.expectWindow("Changing an AR Invoice Batch")
        .expect("?Settings", PROP::Disable, 1)
        .expect("?ARB:BatchID", PROP::Disable, 1)
        .press("?Override")
        .type("?Password", "wrong")
        .expectMessage("Please enter the correct System Password.", "Incorrect Password", ICON::Information)
        .answer(BUTTON::OK)
        .type("?Password", "harbor")
        .expect("?Settings", PROP::Disable, 0)
        .expect("?ARB:BatchID", PROP::Disable, 0)
        // The number another batch has: the save is refused and no invoice moves.
        .type("?ARB:BatchID", "2")
        .press("?OK")
        .expectMessage("Changing this record creates a duplicate entry for the key ARB:KEYBATCHID of the ARBatch "
                       "file.||UpdateARBatch, message 8")
        .answer(BUTTON::OK)
        .press("?Cancel");
    EXPECT_EQ(runForm(s, ChangeRecord, 1), RequestCancelled);
  }
  EXPECT_EQ(company.count("ARINVB", "\"BatchNo\" = '1'"), 2);
  {
    Script s;
    s.expectWindow("Changing an AR Invoice Batch")
        .press("?Override")
        .type("?Password", "HARBOR")
        .type("?ARB:BatchID", "5")
        .press("?OK");
    EXPECT_EQ(runForm(s, ChangeRecord, 1), RequestCompleted);
  }
  EXPECT_EQ(company.count("ARINVB", "\"BatchNo\" = '5'"), 2);
  EXPECT_EQ(company.count("ARBATCH", "\"BatchID\" = 5"), 1);
}

}  // namespace
}  // namespace entrytest
