#include "invoices/updatearbatch.h"

#include <gtest/gtest.h>

#include "frame/passwordcheck.h"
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

// The system password confirms an action as a second user's password does: wrong ones are
// counted in the company, not in the form, and past three each try waits (two seconds, then
// longer), unchecked even when it is right.
TEST_F(BatchFormTest, WrongSystemPasswordsAreCountedAcrossTheFormsOpeningsAndSlowed) {
  double now = 1.9e9;
  ar::setPasswordCheckClock([&now] { return now; });
  EntryCompany::addBatch(1, "Theirs", "PAT", 1);
  TestCompany::add(CONTROL, [] { CTL.PasswordHash = crypto::hashSystemPassword("HARBOR"); });
  const auto wrong = [](Script& s, int times) {
    for (int i = 0; i < times; ++i)
      s.type("?Password", "guess")
          .expectMessage("Please enter the correct System Password.", "Incorrect Password", ICON::Information)
          .answer(BUTTON::OK);
  };
  Script first;
  first.expectWindow("Changing an AR Invoice Batch").press("?Override");
  wrong(first, 2);
  first.press("?Cancel");
  EXPECT_EQ(runForm(first, ChangeRecord, 1), RequestCancelled);
  Script second;
  second.expectWindow("Changing an AR Invoice Batch").press("?Override");
  wrong(second, 2);
  second.type("?Password", "harbor")
      .expectMessage("Too many wrong passwords were given.|Try again in 2 seconds.", "Incorrect Password", ICON::Information)
      .answer(BUTTON::OK)
      .expect("?Settings", PROP::Disable, 1)
      .press("?Cancel");
  EXPECT_EQ(runForm(second, ChangeRecord, 1), RequestCancelled);
  now += 2;
  Script third;
  third.expectWindow("Changing an AR Invoice Batch").press("?Override").type("?Password", "harbor")
      .expect("?Settings", PROP::Disable, 0)
      .press("?Cancel");
  EXPECT_EQ(runForm(third, ChangeRecord, 1), RequestCancelled);
  EXPECT_EQ(company.count("PASSFAIL", "\"Subject\" = 'to:(system)' AND \"Failures\" > 0"), 0);
  ar::setPasswordCheckClock({});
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
                       "file.")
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
// The billing's batch choice opens this form to delete a batch: one that still holds invoices,
// or another owner's restricted one, stays with its invoices; an empty batch of the user's goes.
TEST_F(BatchFormTest, ABatchIsDeletedOnlyWhenItHoldsNoInvoicesAndIsNotAnotherOwnersRestrictedOne) {
  EntryCompany::addBatch(1, "Holds one");
  EntryCompany::addInvoice(1, 1, 100);
  EntryCompany::addBatch(2, "Theirs", "PAT", 1);
  EntryCompany::addBatch(3, "Empty");
  Script holds;
  holds.expectMessage("This batch holds unposted invoices.|Delete them in the invoice list before deleting the batch.",
                      "Unable to Delete Batch", ICON::Information)
      .answer(BUTTON::OK);
  EXPECT_EQ(runForm(holds, DeleteRecord, 1), RequestCancelled);
  Script theirs;
  theirs.expectMessage("This batch can only be deleted by user PAT.", "Unable to Delete Batch", ICON::Information)
      .answer(BUTTON::OK);
  EXPECT_EQ(runForm(theirs, DeleteRecord, 2), RequestCancelled);
  EXPECT_EQ(company.count("ARBATCH", "\"BatchID\" IN (1, 2)"), 2);
  EXPECT_EQ(company.count("ARINVB", "\"BatchNo\" = '1'"), 1);

  Script empty;
  empty.expectMessage("Are you sure you want to delete the highlighted record?", "Confirm Delete").answer(BUTTON::Yes);
  EXPECT_EQ(runForm(empty, DeleteRecord, 3), RequestCompleted);
  EXPECT_EQ(company.count("ARBATCH", "\"BatchID\" = 3"), 0);
}

}  // namespace entrytest
