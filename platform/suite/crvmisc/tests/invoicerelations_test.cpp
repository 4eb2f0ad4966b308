/*
 * Changes and deletes invoices and batches through their relation managers, then counts the rows
 * left in each table to see what cascaded, what was refused and what stayed. Relate acts on the
 * row in the file's shared buffer, so a test first reads that row by key and then calls Delete or
 * Update. Each path runs registerInvoiceRelations before it touches a relation. Rows come from the
 * invoice company and from a helper that attaches a note, an image and a commission to an invoice
 * id. The orphan check is one function run on two databases, SQLite and PostgreSQL.
 */
#include "platform/suite/crvmisc/invoicerelations.h"

#include <gtest/gtest.h>

#include "platform/abc/relation.h"
#include "platform/abc/relationupkeep.h"
#include "platform/runtime/errors.h"
#include "platform/suite/crvdata/ar/arbatch.h"
#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/ar/arinvb.h"
#include "platform/suite/crvdata/ar/arinvc.h"
#include "platform/suite/crvdata/ar/arinvrec.h"
#include "platform/suite/crvdata/sys/images.h"
#include "platform/suite/crvdata/sys/notes.h"
#include "platform/suite/crvmisc/postinvoices.h"
#include "platform/suite/crvmisc/tests/company.h"
#include "platform/suite/crvmisc/tests/invoice_fixture.h"
#include "platform/ui/script.h"

namespace {

using namespace crv;
using crvtest::InvoiceCompany;

// Deletes the row read last of `file` through its relation manager, expecting the refusal
// that names `child`.
void refusedDelete(const db::File& file, const std::string& child) {
  ui::Script s;
  s.expectMessage("This record is referenced from the " + child +
                      " file.|It cannot be deleted while those references exist.",
                  "Record In Use")
      .answer(ui::BUTTON::OK);
  ui::runWithScript(s, [&] { EXPECT_NE(Relate::get(file).Delete(false), abc::Level::Benign); });
}

// Notes, attachments and commissions of an invoice under `owner`.
void hangOff(Long id, const char* owner) {
  // The note holds the id as text and the image as a number, each beside the owner's name; the
  // commission holds the id alone. No invoice with this id need exist, which the orphan check
  // relies on.
  CLEAR(NOTE);
  NOTE.FileName = owner;
  NOTE.EntityID = std::to_string(id);
  ASSERT_TRUE(ADD(NOTES));
  CLEAR(IMG);
  IMG.Type = owner;
  IMG.NumericID = id;
  ASSERT_TRUE(ADD(IMAGES));
  CLEAR(ARIC);
  ARIC.InvoiceID = id;
  ASSERT_TRUE(ADD(ARINVC));
}

// The company is a member, so its database is already set up when SetUp registers the relations.
class InvoiceRelations : public ::testing::Test {
 protected:
  void SetUp() override { registerInvoiceRelations(); }
  InvoiceCompany co;
};

TEST_F(InvoiceRelations, ABatchInvoiceGoesWithEverythingThatHangsOffItAndNothingElse) {
  co.addBatch(1);
  const Long gone = co.addInvoice(1);
  const Long kept = co.addInvoice(1);
  hangOff(gone, "ARInvB");
  hangOff(kept, "ARInvB");
  CLEAR(ARIB);
  ARIB.InvoiceID = gone;
  ASSERT_TRUE(GET(ARINVB, ARIB.KEYINVOICEID));
  ASSERT_EQ(Relate::get(ARINVB).Delete(false), abc::Level::Benign);
  // Two invoices of two lines each were written, so one invoice and two of the four lines remain,
  // with the kept invoice's note, image and commission.
  EXPECT_EQ(co.count("ARINVB"), 1);
  EXPECT_EQ(co.count("ARDETB"), 2);
  EXPECT_EQ(co.count("NOTES"), 1);
  EXPECT_EQ(co.count("IMAGES"), 1);
  EXPECT_EQ(co.count("ARINVC"), 1);
}

TEST_F(InvoiceRelations, ABatchTakesItsInvoicesToItsNewNumberButCannotGoWhileItHoldsThem) {
  co.addBatch(1);
  co.addInvoice(1);
  co.addInvoice(1);
  CLEAR(ARB);
  ARB.BatchID = 1;
  ASSERT_TRUE(GET(ARBATCH, ARB.KEYBATCHID));
  // The new number goes in after the GET, so Update has a stored row under 1 to compare with the
  // buffer's 7.
  ARB.BatchID = 7;
  ASSERT_EQ(Relate::get(ARBATCH).Update(), abc::Level::Benign);
  // Clearing to the lowest values makes the SET start ahead of batch 7's first invoice, whatever
  // else the key holds.
  CLEAR(ARIB, -1);
  ARIB.BatchNo = "7";
  SET(ARIB.KEYBATCHNO, ARIB.KEYBATCHNO);
  int moved = 0;
  while (NEXT(ARINVB) && ARIB.BatchNo.clip() == "7") ++moved;
  EXPECT_EQ(moved, 2);

  // Finding the batch under 7 shows that its own row was renumbered too, and makes it the current
  // row for the delete.
  CLEAR(ARB);
  ARB.BatchID = 7;
  ASSERT_TRUE(GET(ARBATCH, ARB.KEYBATCHID));
  refusedDelete(ARBATCH, "ARInvB");
  EXPECT_EQ(co.count("ARBATCH"), 1);
  EXPECT_EQ(co.count("ARINVB"), 2);
}

TEST_F(InvoiceRelations, APostedInvoiceGoesWithItsRowsUnlessReceiptsWereApplied) {
  co.addBatch(1);
  const Long gone = co.addInvoice(1);
  const Long paid = co.addInvoice(1);
  // These rows are attached before posting, while the invoice is still in its batch; it is looked
  // up below under the same id once posted.
  hangOff(gone, "ARInvB");
  ASSERT_TRUE(postInvoiceBatches({1}).posted);
  ASSERT_TRUE(OPEN(ARINVREC));
  CLEAR(ARIR);
  ARIR.InvoiceID = paid;
  ARIR.ReceiptNumber = 5;
  // A single receipt link is enough to have the delete of this invoice refused.
  ASSERT_TRUE(ADD(ARINVREC));

  CLEAR(ARI);
  ARI.InvoiceID = paid;
  ASSERT_TRUE(GET(ARINV, ARI.KEYINVOICEID));
  refusedDelete(ARINV, "ARInvRec");
  CLEAR(ARI);
  ARI.InvoiceID = gone;
  ASSERT_TRUE(GET(ARINV, ARI.KEYINVOICEID));
  ASSERT_EQ(Relate::get(ARINV).Delete(false), abc::Level::Benign);
  EXPECT_EQ(co.count("ARINV"), 1);
  EXPECT_EQ(co.count("ARDETAIL"), 2);
  EXPECT_EQ(co.count("NOTES"), 0);
  EXPECT_EQ(co.count("IMAGES"), 0);
  EXPECT_EQ(co.count("ARINVC"), 0);
}

// What hangs off the number of an invoice never written (a session killed with its lines
// entered) goes as a list opens; what hangs off a real invoice stays. A note names its
// invoice in a text field, which the servers compare as text.
void clearsOnlyOrphans(InvoiceCompany& co) {
  registerInvoiceRelations();
  co.addBatch(1);
  const Long kept = co.addInvoice(1);
  // An id well past the only invoice written, so no row in ARINVB has it.
  const Long never = kept + 100;
  hangOff(kept, "ARInvB");
  hangOff(never, "ARInvB");
  ASSERT_EQ(co.count("NOTES"), 2);
  // Only a lower bound is asked of the result; the counts below settle what went and what stayed.
  EXPECT_GE(abc::ClearOrphans(ARINVB), 1) << ERROR();
  EXPECT_EQ(co.count("ARINVB"), 1);
  EXPECT_EQ(co.count("NOTES"), 1);
  EXPECT_EQ(co.count("IMAGES"), 1);
  EXPECT_EQ(co.count("ARINVC"), 1);
  CLEAR(NOTE);
  // With no values given, the SET starts at the top of the key, so NEXT reads the one note left.
  SET(NOTE.KEYENTITYID);
  ASSERT_TRUE(NEXT(NOTES));
  EXPECT_EQ(NOTE.EntityID.clip(), std::to_string(kept)) << "the real invoice keeps its note";
}

TEST(InvoiceRelationsOrphans, WhatHangsOffNoInvoiceGoesAndTheRestStays) {
  InvoiceCompany co;
  clearsOnlyOrphans(co);
}

TEST(InvoiceRelationsOrphansPostgres, WhatHangsOffNoInvoiceGoesAndTheRestStays) {
  // Declared before the company so that it is destroyed after it, and the schema outlives the
  // company's use of it.
  crvtest::PgSchema server("orphans");
  // An empty url would make InvoiceCompany fall back to a SQLite file and the test would pass
  // without a server, so it fails here with the reason.
  ASSERT_FALSE(server.url().empty()) << server.why();
  InvoiceCompany co(server.url());
  clearsOnlyOrphans(co);
}

}  // namespace
