/*
 * Exercises the form that adds and changes receipt batches, by script and with checks on the
 * stored rows. The fixture stores a protected batch 8 of another user with two receipts and a
 * known system password. Each test queues its script and hands it to runForm, which loads the
 * record buffer and the request before opening the form. What matters throughout is that a batch
 * and its receipts stay together: both take the new number, or both keep the old one.
 */
#include "receipts/updatearbatchr.h"

#include <gtest/gtest.h>

#include "platform/components/crypto/secrets.h"
#include "platform/suite/crvdata/ar/arbatchr.h"
#include "platform/suite/crvdata/ar/arrcptb.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/sys/control.h"
#include "platform/ui/script.h"
#include "platform/ui/ui.h"
#include "receipts/tests/receipt_company.h"

namespace {

using namespace crv;
using namespace crv::ui;
using namespace crv::ar;

// Opens the form the way a browse would. Batch 0 stands for no record, so the buffer stays cleared
// for an insert; any other number is fetched by key so that the form starts on the stored row.
// GLOBALREQUEST has to be set before the call, as it tells the form whether to insert or change.
void runForm(Script& s, Long request, UShort batch) {
  runWithScript(s, [request, batch] {
    db::File f(ARBATCHR);
    if (!db::isOpen(f)) OPEN(f);
    CLEAR(ARBR);
    ARBR.BatchID = batch;
    if (batch) GET(ARBATCHR, ARBR.KEYBATCHID);
    GLOBALREQUEST = request;
    UpdateARBatchR();
  });
}

class BatchFormTest : public ::testing::Test {
 protected:
  BatchFormTest() {
    // Only the hash is stored, so the scripts type the password itself and the form has to compare
    // through the hash.
    crv::TestCompany::add(CONTROL, [] { CTL.PasswordHash = crypto::hashSystemPassword("Secret"); });
    // The batch belongs to XYZ and is marked Secure, while the form gives new batches to ABC. That
    // is why the change tests find the group disabled at first.
    crv::TestCompany::add(ARBATCHR, [] {
      ARBR.BatchID = 8;
      ARBR.Description = "Theirs";
      ARBR.UserID = "XYZ";
      ARBR.Secure = 1;
    });
    // Two receipts, so that a renumbering which moved just the first would show up in the count.
    for (int i = 0; i < 2; ++i) {
      crv::TestCompany::add(ARRCPTB, [] {
        ARRB.BatchID = 8;
        ARRB.CustomerID = 1;
        ARRB.Amount = 10;
      });
    }
  }
  crvtest::ReceiptCompany co;
};

TEST_F(BatchFormTest, ANewBatchIsTheUsersOwnWithRepetitiveInsert) {
  Script s;
  // The three expectations come before any typing, so they check the defaults the form itself
  // fills in.
  s.expectWindow("Adding an AR Receipt Batch")
      .expectText("?ARBR:UserID", "ABC")
      .expect("?ARBR:ReInsert", PROP::Value, 1)
      .expectText("?LOC:Secure", "Allow access to other users")
      .type("?ARBR:BatchID", "12")
      .type("?ARBR:Description", "Lockbox")
      .press("?OK");
  runForm(s, InsertRecord, 0);
  EXPECT_EQ(GLOBALRESPONSE, RequestCompleted);
  EXPECT_EQ(co.company.count("ARBATCHR", "\"BatchID\" = 12 AND \"UserID\" = 'ABC' AND \"ReInsert\" = 1"), 1);
}

// A blank Batch ID would store batch 0, which the hub then refuses to take receipts into.
TEST_F(BatchFormTest, ABlankBatchIdIsRefusedAndNothingIsStored) {
  Script s;
  // The refusal leaves the form open with its entries: only the number is typed afterwards, and
  // the stored row still has the description.
  s.expectWindow("Adding an AR Receipt Batch")
      .type("?ARBR:Description", "No number")
      .press("?OK")
      .expectMessage("Please enter a Batch ID other than 0.", "Batch ID")
      .answer(BUTTON::OK)
      .type("?ARBR:BatchID", "14")
      .press("?OK");
  runForm(s, InsertRecord, 0);
  EXPECT_EQ(GLOBALRESPONSE, RequestCompleted);
  EXPECT_EQ(co.company.count("ARBATCHR", "\"BatchID\" = 0"), 0);
  EXPECT_EQ(co.company.count("ARBATCHR", "\"BatchID\" = 14 AND \"Description\" = 'No number'"), 1);
}

TEST_F(BatchFormTest, AProtectedBatchUnlockedByThePasswordTakesItsReceiptsToItsNewNumber) {
  Script s;
  // A wrong password gives the message and leaves the group disabled. The stored password is
  // Secret, and SECRET unlocks the batch, so letter case does not count.
  s.expectWindow("Changing an AR Receipt Batch")
      .expect("?Group", PROP::Disable, 1)
      .press("?Override")
      .type("?EnteredPassword", "wrong")
      .expectMessage("Please enter the correct System Password.", "Incorrect Password", ICON::Information)
      .answer(BUTTON::OK)
      .expect("?Group", PROP::Disable, 1)
      .type("?EnteredPassword", "SECRET")
      .expect("?Group", PROP::Disable, 0)
      .type("?ARBR:BatchID", "9")
      .press("?OK");
  runForm(s, ChangeRecord, 8);
  // Moving batch 8 to 9 must carry both receipts along and leave no row under the old number.
  EXPECT_EQ(co.company.count("ARRCPTB", "\"BatchID\" = 9"), 2);
  EXPECT_EQ(co.company.count("ARBATCHR", "\"BatchID\" = 9"), 1);
  EXPECT_EQ(co.company.count("ARBATCHR", "\"BatchID\" = 8"), 0);
}

// A system password longer than the old 20-character entry unlocks the batch: the entry keeps
// all of what is typed, up to the longest password there may be.
TEST_F(BatchFormTest, ALongSystemPasswordUnlocksTheBatch) {
  const std::string longPassword = "Correct Horse Battery Staple, Forty-Two Characters!";
  // Replaces the hash from the fixture's constructor, so the password there no longer applies in
  // this test.
  co.company.exec("UPDATE \"CONTROL\" SET \"PasswordHash\" = '" + crypto::hashSystemPassword(longPassword) + "'");
  Script s;
  // The first 20 characters alone are refused, which shows that the whole entry is compared and
  // not a shortened one.
  s.expectWindow("Changing an AR Receipt Batch")
      .expect("?Group", PROP::Disable, 1)
      .press("?Override")
      .type("?EnteredPassword", longPassword.substr(0, 20))
      .expectMessage("Please enter the correct System Password.", "Incorrect Password", ICON::Information)
      .answer(BUTTON::OK)
      .type("?EnteredPassword", longPassword)
      .expect("?Group", PROP::Disable, 0)
      .press("?Cancel");
  runForm(s, ChangeRecord, 8);
}

TEST_F(BatchFormTest, ANumberAnotherBatchHasMovesNothing) {
  Script s;
  // Batch 5 already exists in the test company, so saving under that number breaks the unique key.
  s.expectWindow("Changing an AR Receipt Batch")
      .press("?Override")
      .type("?EnteredPassword", "secret")
      .type("?ARBR:BatchID", "5")
      .press("?OK")
      .expectMessage(
          "Changing this record creates a duplicate entry for the key ARBR:KEYBATCHID of the ARBatchR file.")
      .answer(BUTTON::OK)
      .press("?Cancel");
  runForm(s, ChangeRecord, 8);
  // After the refusal and the cancel, both receipts and the batch are still under 8; receipts
  // moved ahead of the failed save would be counted as missing here.
  EXPECT_EQ(co.company.count("ARRCPTB", "\"BatchID\" = 8"), 2);
  EXPECT_EQ(co.company.count("ARBATCHR", "\"BatchID\" = 8"), 1);
}

}  // namespace
