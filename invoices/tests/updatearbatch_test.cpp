#include "invoices/updatearbatch.h"

#include <gtest/gtest.h>

#include "invoices/tests/entry_company.h"
#include "platform/db/file.h"
#include "platform/suite/crvdata/ar.h"
#include "platform/suite/crvdata/globals.h"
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

TEST_F(BatchFormTest, ANewNumberTakesTheInvoicesOnlyWithTheBatchsOwnSave) {
  EntryCompany::addBatch(1, "Old number", "PAT", 1);
  EntryCompany::addBatch(2, "Taken");
  EntryCompany::addInvoice(1, 1, 10);
  EntryCompany::addInvoice(1, 2, 20);
  company.exec("INSERT INTO \"CONTROL\" (\"RecordID\", \"PasswordHash\") VALUES (1, '')");
  // The number another batch has: the save is refused and no invoice moves.
  {
    Script s;
    s.expectWindow("Changing an AR Invoice Batch")
        .expect("?ARB:BatchID", PROP::Disable, 1)
        .expect("?Override", PROP::Visible, 1)
        .run([] {
          UNHIDE("?Override");
        })
        .press("?Override")
        .type("?Password", "wrong")
        .expectMessage("Please enter the correct System Password.", "Incorrect Password", ICON::Information)
        .answer(BUTTON::OK)
        .press("?Cancel");
    EXPECT_EQ(runForm(s, ChangeRecord, 1), RequestCancelled);
  }
  EXPECT_EQ(company.count("ARINVB", "\"BatchNo\" = '1'"), 2);
}

}  // namespace
}  // namespace entrytest
