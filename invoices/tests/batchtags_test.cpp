/*
 * Checks how batches are tagged and claimed, and what posting and rolling forward do with them. A
 * tag is held in TAGQUE and its claim in the InUseBy field of the ARBATCH row, where the tests'
 * own user appears as ABC. toggleBatchTag works on the batch in the shared ARB buffer, so
 * highlight loads the row before a toggle, while inUseBy reads it back from the table. Message
 * boxes are answered by a script, and each refusal is followed by a look at the stored rows to
 * show that nothing changed.
 */
#include "invoices/batchtags.h"

#include <gtest/gtest.h>

#include "invoices/tests/entry_company.h"
#include "platform/db/file.h"
#include "platform/runtime/datetime.h"
#include "platform/suite/crvdata/ar/arbatch.h"
#include "platform/suite/crvdata/ar/arinvb.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/ui/script.h"

namespace entrytest {
namespace {

using namespace crv;
using namespace crv::ui;
using namespace crv::ar;

// Gives "?" for a batch that is not there, which keeps it apart from the empty string of an
// unclaimed one. It reloads ARB, so the buffer holds this batch afterwards.
std::string inUseBy(UShort batch) {
  CLEAR(ARB);
  ARB.BatchID = batch;
  return GET(ARBATCH, ARB.KEYBATCHID) ? ARB.InUseBy.clip() : "?";
}

// Loads the batch into ARB as a selected list row would be. A failed ASSERT here leaves only this
// helper, not the test that called it.
void highlight(UShort batch) {
  CLEAR(ARB);
  ARB.BatchID = batch;
  ASSERT_TRUE(GET(ARBATCH, ARB.KEYBATCHID));
}

class BatchTags : public ::testing::Test {
 protected:
  void SetUp() override {
    EntryCompany::addBatch(1, "Mine");
    EntryCompany::addBatch(2, "Held by XYZ", "ABC", 0, "XYZ");
    EntryCompany::addBatch(3, "Pat's, hidden", "PAT", 2);
    // The helpers above use GET without opening anything, so the tables are opened here for the
    // tests.
    OPEN(ARBATCH);
    OPEN(ARINVB);
  }
  EntryCompany company;
};

TEST_F(BatchTags, TheToggleClaimsAndReleasesAndAsksOnlyAboutSignedOnHolders) {
  highlight(1);
  ASSERT_TRUE(toggleBatchTag());
  EXPECT_TRUE(batchTagged(1));
  EXPECT_EQ(inUseBy(1), "ABC");
  highlight(1);
  ASSERT_TRUE(toggleBatchTag());
  EXPECT_FALSE(batchTagged(1));
  EXPECT_EQ(inUseBy(1), "");

  // XYZ is not signed on: the claim is simply taken over.
  highlight(2);
  EXPECT_TRUE(toggleBatchTag());
  EXPECT_EQ(inUseBy(2), "ABC");
  highlight(2);
  // Releases batch 2 again, so that the signed-on case starts from an untagged batch.
  toggleBatchTag();

  // Signed on: the question; Cancel changes nothing.
  CLEAR(ARB);
  ARB.BatchID = 2;
  GET(ARBATCH, ARB.KEYBATCHID);
  // The takeover above replaced XYZ's claim, so it is written back before XYZ signs on.
  ARB.InUseBy = "XYZ";
  PUT(ARBATCH);
  EntryCompany::signOn("XYZ");
  Script s;
  s.expectMessage("This invoice batch is flagged as being in use |by user XYZ.  If you suspect that user XYZ|is "
                  "not currently using the batch, please check.|If you are certain there are no other users entering "
                  "|or posting in this batch, you may select Proceed.",
                  "Batch In Use", ICON::Exclamation)
      .answer("&Cancel");
  runWithScript(s, [] {
    highlight(2);
    EXPECT_FALSE(toggleBatchTag());
  });
  EXPECT_FALSE(batchTagged(2));
  EXPECT_EQ(inUseBy(2), "XYZ");
}

// Two users at once: the list read batch 1 free, then XYZ (signed on) claimed it to post.
// Tagging asks about XYZ's claim, as for a batch the list showed held, rather than failing on
// the changed row with a box without a caption.
TEST_F(BatchTags, AClaimMadeSinceTheListReadTheBatchIsAskedAbout) {
  highlight(1);
  // Written past the ARB buffer, which still shows batch 1 as free. Calling highlight or inUseBy
  // after this would load the new claim and defeat the test.
  company.exec("UPDATE \"ARBATCH\" SET \"InUseBy\" = 'XYZ' WHERE \"BatchID\" = 1");
  EntryCompany::signOn("XYZ");
  Script s;
  s.expectMessage("This invoice batch is flagged as being in use |by user XYZ.  If you suspect that user XYZ|is "
                  "not currently using the batch, please check.|If you are certain there are no other users entering "
                  "|or posting in this batch, you may select Proceed.",
                  "Batch In Use", ICON::Exclamation)
      .answer("&Cancel");
  runWithScript(s, [] { EXPECT_FALSE(toggleBatchTag()); });
  EXPECT_FALSE(batchTagged(1));
  EXPECT_EQ(inUseBy(1), "XYZ");
}

TEST_F(BatchTags, TagAllDropsOtherOwnersRestrictedBatchesAndRefusesWhenOneIsHeld) {
  // Batch 3 is left out without a message, and the call still succeeds for the rest.
  ASSERT_TRUE(tagAllBatches({1, 3}));
  EXPECT_TRUE(batchTagged(1));
  EXPECT_FALSE(batchTagged(3));
  EXPECT_EQ(inUseBy(3), "");
  releaseTaggedClaims(true);
  EXPECT_EQ(TAGQUE.RECORDS(), 0);
  EXPECT_EQ(inUseBy(1), "");

  Script s;
  s.expectMessage("At least one Invoice Batch is currently in use by another user", "Cannot Tag All",
                  ICON::Exclamation)
      .answer(BUTTON::OK);
  // XYZ is not signed on here, yet the claim still refuses the whole request, where a single
  // toggle would take it over. Batch 1 was free but must not stay tagged or claimed.
  runWithScript(s, [] { EXPECT_FALSE(tagAllBatches({1, 2})); });
  EXPECT_EQ(TAGQUE.RECORDS(), 0);
  EXPECT_EQ(inUseBy(1), "");
}

TEST_F(BatchTags, ACancelledClaimQuestionStopsThePostingHandOff) {
  EntryCompany::addInvoice(2, 1, 100);
  EntryCompany::signOn("XYZ");
  Script s;
  s.expectMessage("This invoice batch is flagged as being in use |by user XYZ.  If you suspect that user XYZ|is "
                  "not currently using the batch, please check.|If you are certain there are no other users entering "
                  "|or posting in this batch, you may select Proceed.")
      .answer("&Cancel");
  runWithScript(s, [] { EXPECT_FALSE(postTaggedInvoiceBatches(2, {})); });
  // An empty ARINV together with the invoice still in ARINVB shows that it was neither filed nor
  // removed.
  EXPECT_EQ(company.count("ARINV"), 0);
  EXPECT_EQ(company.count("ARINVB"), 1);
}

TEST_F(BatchTags, RepeatingBatchesMoveTheirDatesByDaysOrMonths) {
  // The day is kept and the excess carried over: 31 February 2026 is three days past the 28th, so
  // 3 March. In the leap year 2028 it is two days past the 29th, so 2 March. A date of 0 stays 0.
  EXPECT_EQ(addMonthsCarrying(DATE(1, 31, 2026), 1), DATE(3, 3, 2026));
  EXPECT_EQ(addMonthsCarrying(DATE(1, 31, 2028), 1), DATE(3, 2, 2028));
  EXPECT_EQ(addMonthsCarrying(0, 1), 0);
  TestCompany::add(ARBATCH, [] {
    ARB.BatchID = 7;
    ARB.SortID = 7;
    ARB.Repeating = 1;
    // With this type the step is Frequency2 months, here one.
    ARB.FrequencyType = 1;
    ARB.Frequency2 = 1;
  });
  const Long id = EntryCompany::addInvoice(7, 1, 50);
  CLEAR(ARIB);
  ARIB.InvoiceID = id;
  ASSERT_TRUE(GET(ARINVB, ARIB.KEYINVOICEID));
  ARIB.InvoiceDate = DATE(1, 31, 2026);
  ARIB.DueDate = 0;
  ARIB.DiscountExpires = DATE(2, 10, 2026);
  ASSERT_TRUE(PUT(ARINVB));
  // The queue is global and may hold tags from earlier work, so it is emptied first. Adding the
  // entry directly tags the batch without making a claim.
  FREE(TAGQUE);
  TAG.ID = 7;
  ADD(TAGQUE);
  rollForwardRepeatingBatches();
  // The roll-forward changes the stored row, so the invoice is read again before its dates are
  // compared.
  CLEAR(ARIB);
  ARIB.InvoiceID = id;
  ASSERT_TRUE(GET(ARINVB, ARIB.KEYINVOICEID));
  EXPECT_EQ(ARIB.InvoiceDate, DATE(3, 3, 2026));
  EXPECT_EQ(ARIB.DueDate, 0);
  EXPECT_EQ(ARIB.DiscountExpires, DATE(3, 10, 2026));
}

// A draw billing cannot be posted from a repeating batch: the hand-off says so and posts
// nothing, the batch's other invoices included.
TEST_F(BatchTags, ARepeatingBatchHoldingADrawBillingIsNotPosted) {
  TestCompany::add(ARBATCH, [] {
    ARB.BatchID = 7;
    ARB.SortID = 7;
    ARB.Repeating = 1;
  });
  EntryCompany::addInvoice(7, 1, 50);
  const Long draw = EntryCompany::addInvoice(7, 2, 60);
  // Only the second invoice becomes a draw billing, so the first shows whether an ordinary one is
  // held back with it.
  company.exec("UPDATE \"ARINVB\" SET \"AIADraw\" = 1 WHERE \"InvoiceID\" = " + std::to_string(draw));
  highlight(7);
  Script s;
  s.expectMessage("You are attempting to post a repeating batch |that contains a Draw Billing. This billing |cannot be "
                  "posted as part of a repeating batch.  |Please move the Draw billing to a different |batch before "
                  "proceeding with the posting.",
                  "Draw Billing Cannot Be Posted", ICON::Exclamation)
      .answer(BUTTON::OK);
  runWithScript(s, [] { EXPECT_FALSE(postTaggedInvoiceBatches(7, {})); });
  EXPECT_EQ(company.count("ARINV"), 0);
  EXPECT_EQ(company.count("ARINVB"), 2);
}

// The roll-forward of a posted repeating batch moves every invoice of it or none: one that
// cannot be written leaves the others where they were too.
TEST_F(BatchTags, ARepeatingBatchThatCannotBeWrittenWholeStaysWhereItWas) {
  TestCompany::add(ARBATCH, [] {
    ARB.BatchID = 7;
    ARB.SortID = 7;
    ARB.Repeating = 1;
    ARB.FrequencyType = 0;
    ARB.Frequency = 10;
  });
  const Long first = EntryCompany::addInvoice(7, 1, 50);
  const Long second = EntryCompany::addInvoice(7, 2, 60);
  // Both invoices get the same date, so a single count afterwards shows whether either has moved.
  // This must come before the trigger, which would refuse the update of the second one.
  company.exec("UPDATE \"ARINVB\" SET \"InvoiceDate\" = " + std::to_string(DATE(1, 5, 2026).value) +
               " WHERE \"BatchNo\" = '7'");
  // Refuses updates of the second invoice only. ABORT undoes just the failing statement, so a
  // change already made to the first one has to be undone by the roll-forward itself.
  company.exec("CREATE TRIGGER crv_keep_dates BEFORE UPDATE ON \"ARINVB\" WHEN NEW.\"InvoiceID\" = " +
               std::to_string(second) + " BEGIN SELECT RAISE(ABORT, 'refused'); END");
  FREE(TAGQUE);
  TAG.ID = 7;
  ADD(TAGQUE);
  Script s;
  s.expectMessage("refused Saving ARInvB").answer(BUTTON::OK);
  // Starts as true so that a script that never reaches the call fails the check below.
  bool moved = true;
  runWithScript(s, [&] { moved = rollForwardRepeatingBatches(); });
  company.exec("DROP TRIGGER crv_keep_dates");
  EXPECT_FALSE(moved);
  EXPECT_EQ(company.count("ARINVB", "\"InvoiceDate\" = " + std::to_string(DATE(1, 5, 2026).value)), 2)
      << "invoice " << first << " moved without invoice " << second;
}

}  // namespace
}  // namespace entrytest
