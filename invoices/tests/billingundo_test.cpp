// Deleting an invoice that another part of the system produced gives its source back: draw
// figures, unit-price figures and subcontract invoices, sales-order billing, retention shares.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "invoices/tests/entry_company.h"
#include "platform/db/file.h"
#include "platform/runtime/decimal.h"
#include "platform/suite/crvdata/ap/apinvb.h"
#include "platform/suite/crvdata/ar/ardetb.h"
#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/ar/arinvb.h"
#include "platform/suite/crvdata/ar/arretrecb.h"
#include "platform/suite/crvdata/jc/jcbillhd.h"
#include "platform/suite/crvdata/jc/jcheader.h"
#include "platform/suite/crvdata/jc/jcphase.h"
#include "platform/suite/crvdata/or/orashd.h"
#include "platform/suite/crvdata/or/ordetail.h"
#include "platform/suite/crvdata/or/orheader.h"
#include "platform/ui/script.h"

namespace crv::ar {
// Declared here by hand, so a change to either signature must be repeated in these lines.
bool invoiceDeleteRefused(Long id);
bool deleteOneInvoice(Long id);
}  // namespace crv::ar

namespace entrytest {
namespace {

using namespace crv;
using namespace crv::ui;

const char* const kDrawQuestion =
    "This will delete the highlighted Draw Billing |record.  It will also restore the draw figures |to their "
    "settings prior to generating this billing.||Are you sure you want to delete the highlighted|record?";
const char* const kDrawStartedQuestion =
    "This will delete the highlighted Draw Billing record.  |It can also restore the draw figures to their settings "
    "|prior to generating this billing; however, it has been |detected that another draw has been initiated on this "
    "job.||Please indicate whether you wish to RESET the draw |figures to their prior settings, KEEP the current "
    "settings, |or CANCEL...";

// Every test builds its source records in the company, links them to an unposted invoice in batch
// 1, deletes that invoice through deleteAsked and then reads the source records back.
class BillingUndo : public ::testing::Test {
 protected:
  void SetUp() override { EntryCompany::addBatch(1, "Billings"); }

  // The delete as the batch list runs it: the question, then the delete when not refused.
  bool deleteAsked(Long id, Script& s) {
    // Stays false when the clerk declines, because the delete is then not called at all. A test
    // can thus tell a refusal from a completed delete by the return value.
    bool deleted = false;
    runWithScript(s, [&] {
      OPEN(ARINVB);
      if (!ar::invoiceDeleteRefused(id)) deleted = ar::deleteOneInvoice(id);
    });
    return deleted;
  }

  // Two fixed decimals let a whole row of figures be compared as one string.
  static std::string dec(const Decimal& d) { return d.toString(2); }

  // Reads the phase afresh from the file and returns a copy, so the checks see what was stored. It
  // overwrites the shared JCP buffer, so a record number needed later has to be taken out first.
  static JCPHASE_Rec phase(Long id) {
    OPEN(JCPHASE);
    CLEAR(JCP);
    JCP.RecordID = id;
    EXPECT_TRUE(GET(JCPHASE, JCP.KEYRECORDID));
    return JCP;
  }

  // A phase of job J1 after one draw billing: prior figures hold the draw, last figures remember it.
  static Long addDrawnPhase(int currentBilled) {
    // The last figures are the part of the prior figures that the latest draw added: of 1,000
    // billed, 400 came from it, and of 900 due, 360. Undoing therefore has everything it needs in
    // this one record.
    TestCompany::add(JCPHASE, [&] {
      JCP.JobID = "J1";
      JCP.PriorBilled = 1000;
      JCP.PriorStoredMaterial = 200;
      JCP.PriorRetainage = 100;
      JCP.PriorQuantity = 10;
      JCP.PriorAmountDue = 900;
      JCP.LastBilled = 400;
      JCP.LastStoredTransfer = 50;
      JCP.LastRetainage = 40;
      JCP.LastQuantity = 4;
      JCP.LastAmountDue = 360;
      JCP.CurrentBilled = currentBilled;
      // Set in every case, even when currentBilled is 0, so stored material alone does not count
      // as another draw having been started.
      JCP.CurrentStoredMaterial = 30;
    });
    return JCP.RecordID;
  }

  // Builds what a generated draw leaves behind: the invoice, the job header with its application
  // number and dates, and two history rows. The invoice comes from the general helper and is
  // turned into a draw billing by the update.
  Long addDrawBilling() {
    const Long id = EntryCompany::addInvoice(1, 1, 360);
    company.exec("UPDATE \"ARINVB\" SET \"AIADraw\" = 1, \"Type\" = 2, \"JobID\" = 'J1' WHERE \"InvoiceID\" = " +
                 std::to_string(id));
    TestCompany::add(JCHEADER, [] {
      // Application 3 with both dates lets the undo step back to application 2 and February 28.
      JCH.JobID = "J1";
      JCH.AppNo = "3";
      JCH.LastAppDate = DATE(3, 31, 2026);
      JCH.PrevAppDate = DATE(2, 28, 2026);
    });
    TestCompany::add(JCBILLHD, [&] {
      JCBH.JobID = "J1";
      JCBH.Posted = 1;
      JCBH.InvoiceID = id;
    });
    TestCompany::add(JCBILLHD, [&] {  // kept out of the undo
      JCBH.JobID = "J1";
      JCBH.Posted = 1;
      JCBH.InvoiceID = id;
      JCBH.UndoExempt = 1;
    });
    return id;
  }

  EntryCompany company;
};

TEST_F(BillingUndo, ADrawBillingGivesItsFiguresBackAsTheClerkChooses) {
  struct Case {
    int currentBilled;  // another draw started on the job when not 0
    const char* question;
    const char* answer;
    bool deleted;
    const char* prior;    // billed, stored, retainage, quantity, due
    const char* current;  // billed, stored, retainage, quantity, due
  };
  // Prior figures drop by the last ones: 1,000 - 400 = 600, 200 - 50 = 150, 900 - 360 = 540. Reset
  // also puts the draw back as current: 350 is 400 less the 50 of stored material, which goes back
  // there to make 30 + 50 = 80. It replaces the 75 already entered rather than adding to it. Keep
  // rolls back the prior figures too but leaves the current ones at 75 and 30.
  const Case cases[] = {
      {0, kDrawQuestion, "&Yes", true, "600.00 150.00 60.00 6.00 540.00", "350.00 80.00 40.00 4.00 360.00"},
      {0, kDrawQuestion, "&No", false, "1000.00 200.00 100.00 10.00 900.00", "0.00 30.00 0.00 0.00 0.00"},
      {75, kDrawStartedQuestion, "&Reset", true, "600.00 150.00 60.00 6.00 540.00", "350.00 80.00 40.00 4.00 360.00"},
      {75, kDrawStartedQuestion, "&Keep", true, "600.00 150.00 60.00 6.00 540.00", "75.00 30.00 0.00 0.00 0.00"},
      {75, kDrawStartedQuestion, "&Cancel", false, "1000.00 200.00 100.00 10.00 900.00", "75.00 30.00 0.00 0.00 0.00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer + std::string(c.currentBilled ? " (another draw started)" : ""));
    // The cases share one company, so the job's rows are emptied for the counts of 1 below.
    // Invoices of declined cases stay in ARINVB, which is why that file is counted by invoice
    // number.
    company.exec("DELETE FROM \"JCPHASE\"; DELETE FROM \"JCHEADER\"; DELETE FROM \"JCBILLHD\"");
    const Long p = addDrawnPhase(c.currentBilled);
    const Long id = addDrawBilling();
    Script s;
    s.expectMessage(c.question, "Confirm Draw Billing Delete").answer(c.answer);
    EXPECT_EQ(deleteAsked(id, s), c.deleted);
    const JCPHASE_Rec r = phase(p);
    EXPECT_EQ(dec(r.PriorBilled) + " " + dec(r.PriorStoredMaterial) + " " + dec(r.PriorRetainage) + " " +
                  dec(r.PriorQuantity) + " " + dec(r.PriorAmountDue),
              c.prior);
    EXPECT_EQ(dec(r.CurrentBilled) + " " + dec(r.CurrentStoredMaterial) + " " + dec(r.CurrentRetainage) + " " +
                  dec(r.CurrentQuantity) + " " + dec(r.CurrentAmountDue),
              c.current);
    EXPECT_EQ(company.count("ARINVB", "\"InvoiceID\" = " + std::to_string(id)), c.deleted ? 0 : 1);
    if (c.deleted) {
      // The last figures are used up by the undo. Left standing, they would describe a draw that
      // the prior figures no longer contain.
      EXPECT_TRUE(Decimal(r.LastBilled).isZero() && Decimal(r.LastAmountDue).isZero());
      EXPECT_EQ(company.count("JCHEADER", "\"AppNo\" = '2'"), 1);
      // The ordinary history row is released from the invoice and marked unposted again; the
      // exempt one keeps its link even though the invoice is gone.
      EXPECT_EQ(company.count("JCBILLHD", "\"InvoiceID\" = 0 AND \"Posted\" = 0"), 1);
      EXPECT_EQ(company.count("JCBILLHD", "\"UndoExempt\" = 1 AND \"InvoiceID\" = " + std::to_string(id)), 1);
      OPEN(JCHEADER);
      CLEAR(JCH);
      JCH.JobID = "J1";
      ASSERT_TRUE(GET(JCHEADER, JCH.KEYJOBID));
      EXPECT_EQ(JCH.LastAppDate, DATE(2, 28, 2026));
    } else {
      // Declining must leave the job header as it was, not just the phase and the invoice.
      EXPECT_EQ(company.count("JCHEADER", "\"AppNo\" = '3'"), 1);
    }
  }
}

TEST_F(BillingUndo, AUnitPriceBillingRestoresBilledToDateAndDropsOnlyItsSubcontractInvoices) {
  TestCompany::add(JCPHASE, [] {
    JCP.JobID = "J1";
    JCP.PriorBilled = 900;
    JCP.PriorQuantity = 30;
    JCP.LastBilled = 300;
    JCP.LastQuantity = 10;
  });
  const Long p = JCP.RecordID;
  const Long id = EntryCompany::addInvoice(1, 1, 300);
  company.exec("UPDATE \"ARINVB\" SET \"UnitPriceBilling\" = 1, \"JobID\" = 'J1' WHERE \"InvoiceID\" = " +
               std::to_string(id));
  // Two subcontract invoices on the same job, one made by this billing and one belonging to
  // another number. Deleting by job instead of by owner would take both.
  for (Long owner : {id, id + 1000}) TestCompany::add(APINVB, [&] {
      APIB.JobID = "J1";
      APIB.ARInvoiceID = owner;
    });
  Script s;
  s.expectMessage(
       "This will delete the highlighted Unit Price Billing|It Will also delete any associated unposted Accounts "
       "|Payable Subcontract Invoices and restore the billed-|to-date figures for this job to their settings prior "
       "|to generating this billing.||Are you sure you want to delete the highlighted record?",
       "Confirm Unit Price Billing Delete")
      .answer("&Yes");
  EXPECT_TRUE(deleteAsked(id, s));
  const JCPHASE_Rec r = phase(p);
  // Billed to date goes from 900 to 600 and quantity from 30 to 20. The 300 and 10 taken off
  // become the current figures again, and the last figures are cleared.
  EXPECT_EQ(dec(r.PriorBilled) + " " + dec(r.PriorQuantity) + " " + dec(r.CurrentBilled) + " " +
                dec(r.CurrentQuantity) + " " + dec(r.LastBilled) + " " + dec(r.LastQuantity),
            "600.00 20.00 300.00 10.00 0.00 0.00");
  EXPECT_EQ(company.count("APINVB"), 1);
  EXPECT_EQ(company.count("APINVB", "\"ARInvoiceID\" = " + std::to_string(id)), 0);
}

TEST_F(BillingUndo, ASalesOrderInvoiceSetsItsOrderLinesBackToUnbilled) {
  const char* const question =
      "This will delete the highlighted Invoice.  It will |also reset the associated Sales Order line items to an|"
      "unbilled status.||Are you sure you want to delete the |highlighted record?";
  // The second pass removes the order header before the delete. The order lines must still be
  // reset then, although there is no header left to update.
  for (bool orderExists : {true, false}) {
    SCOPED_TRACE(orderExists ? "order found" : "order gone");
    company.exec("DELETE FROM \"ORHEADER\"; DELETE FROM \"ORDETAIL\"; DELETE FROM \"ORASHD\"");
    TestCompany::add(ORHEADER, [] { ORH.Billed = 1; });
    const Long order = ORH.OrderID;
    // Adds one line to the order and returns its number, as the ORD buffer is reused by the next
    // call.
    auto orderLine = [&](double ext, double shipped, double billed, Byte status) {
      TestCompany::add(ORDETAIL, [&] {
        ORD.OrderID = order;
        ORD.ItemID = "PIPE";
        ORD.ExtQuantity = ext;
        ORD.QuantityShipped = shipped;
        ORD.QuantityBilled = billed;
        ORD.Status = status;
      });
      return ORD.DetailID;
    };
    const Long full = orderLine(5, 5, 5, 3);     // billed in full by this invoice
    const Long partly = orderLine(8, 3, 3, 3);  // shipped 3 of 8, billed by this invoice
    orderLine(2, 2, 2, 3);                      // billed by another invoice
    const Long id = EntryCompany::addInvoice(1, 1, 100);
    company.exec("UPDATE \"ARINVB\" SET \"ORHID\" = " + std::to_string(order) + " WHERE \"InvoiceID\" = " +
                 std::to_string(id));
    // The lines that came with the helper's invoice are dropped, so the two added below, each tied
    // to an order line, are all it bills.
    company.exec("DELETE FROM \"ARDETB\" WHERE \"InvoiceID\" = " + std::to_string(id));
    TestCompany::add(ARDETB, [&] {
      ARDB.InvoiceID = id;
      ARDB.ORDID = full;
      ARDB.Quantity = 5;
      ARDB.SequenceNo = 1;
    });
    TestCompany::add(ARDETB, [&] {
      ARDB.InvoiceID = id;
      ARDB.ORDID = partly;
      ARDB.Quantity = 3;
      ARDB.SequenceNo = 2;
    });
    TestCompany::add(ORASHD, [&] {
      ORA.OrderID = order;
      ORA.InvoiceID = id;
    });
    if (!orderExists) company.exec("DELETE FROM \"ORHEADER\"");
    Script s;
    s.expectMessage(question, "Confirm Delete").answer("&Yes");
    EXPECT_TRUE(deleteAsked(id, s));
    // The status after the undo depends on shipping: with 5 of 5 shipped the line goes back to 2,
    // while 3 of 8 shipped gives 1 below. In both, the invoiced quantity is taken off, leaving 0
    // billed.
    EXPECT_EQ(company.count("ORDETAIL", "\"DetailID\" = " + std::to_string(full) +
                                            " AND \"QuantityBilled\" = 0 AND \"Status\" = 2"),
              1);
    EXPECT_EQ(company.count("ORDETAIL", "\"DetailID\" = " + std::to_string(partly) +
                                            " AND \"QuantityBilled\" = 0 AND \"Status\" = 1"),
              1);
    // The third line, which no detail of this invoice points to, keeps its billed status.
    EXPECT_EQ(company.count("ORDETAIL", "\"Status\" = 3"), 1);
    if (orderExists) {
      // The shipment row is unlinked from the deleted invoice when the order exists; with the
      // order gone it keeps the old number.
      EXPECT_EQ(company.count("ORASHD", "\"InvoiceID\" = 0"), 1);
      EXPECT_EQ(company.count("ORHEADER", "\"Billed\" = 1"), 1);  // one line still billed: in part
    } else {
      EXPECT_EQ(company.count("ORASHD", "\"InvoiceID\" = " + std::to_string(id)), 1);
    }
  }
}

TEST_F(BillingUndo, AFinalRetentionBillingGivesBackOnlyItsOwnShare) {
  // A posted invoice with 50 retention; two unposted final retention billings hold 20 and 10.
  TestCompany::add(ARINV, [] {
    ARI.CustomerID = 1;
    ARI.JobID = "J1";
    ARI.Retention = 50;
    // The 30 is the sum of the two shares added below, 20 and 10, which are claimed but not yet
    // posted.
    ARI.RetentionToBePosted = 30;
  });
  const Long posted = ARI.InvoiceID;
  // It has the same customer and job as the first, so an undo that went by job rather than by the
  // applied invoice would change its 40.
  TestCompany::add(ARINV, [] {  // another invoice of the job, held by nobody's billing here
    ARI.CustomerID = 1;
    ARI.JobID = "J1";
    ARI.Retention = 40;
    ARI.RetentionToBePosted = 40;
  });
  const Long other = ARI.InvoiceID;
  std::vector<Long> billings;
  // Each billing is made type 3 and gets one ARRETRECB row, which says which posted invoice it
  // draws on and for how much.
  for (int share : {20, 10}) {
    const Long b = EntryCompany::addInvoice(1, 1, share);
    company.exec("UPDATE \"ARINVB\" SET \"Type\" = 3, \"JobID\" = 'J1' WHERE \"InvoiceID\" = " + std::to_string(b));
    TestCompany::add(ARRETRECB, [&] {
      ARRRB.InvoiceID = b;
      ARRRB.AppliedInvoiceID = posted;
      ARRRB.Amount = share;
    });
    billings.push_back(b);
  }
  Script s;
  s.expectMessage("Are you sure you want to delete the highlighted record?", "Confirm Delete").answer("&Yes");
  EXPECT_TRUE(deleteAsked(billings[0], s));
  OPEN(ARINV);
  // Deleting the first billing takes its 20 off the 30 and leaves the 10 of the second; the other
  // invoice must still show 40.
  for (auto [id, left] : {std::pair{posted, "10.00"}, std::pair{other, "40.00"}}) {
    CLEAR(ARI);
    ARI.InvoiceID = id;
    ASSERT_TRUE(GET(ARINV, ARI.KEYINVOICEID));
    EXPECT_EQ(dec(ARI.RetentionToBePosted), left);
  }
  // The total and the count by number together show that the deleted billing's row went and the
  // remaining billing's row stayed.
  EXPECT_EQ(company.count("ARRETRECB"), 1);
  EXPECT_EQ(company.count("ARRETRECB", "\"InvoiceID\" = " + std::to_string(billings[1])), 1);
}

}  // namespace
}  // namespace entrytest
