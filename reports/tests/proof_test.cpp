// The invoice proof listing of tagged batches: trade invoices with their lines and totals,
// finance charges with them, progress billings with their jobs, and the reference limit.
#include <gtest/gtest.h>

#include <string>

#include "platform/suite/crvdata/ar/arbatch.h"
#include "platform/suite/crvdata/ar/ardetb.h"
#include "platform/suite/crvdata/ar/arinvb.h"
#include "platform/suite/crvdata/ar/arlimits.h"
#include "platform/suite/crvdata/jc/jcheader.h"
#include "reports/analysis/printariproof.h"
#include "reports/tests/analysis_company.h"

namespace crv::ar {
namespace {

using namespace crv::ar::testing;

// Adds batch invoices, their lines and a proof format to the test company, tags one batch in
// TAGQUE, then runs PrintARIProof and searches the text that comes back. An invoice has to exist
// before its lines, because each line carries the id that batchInvoice returns. The tag queue is
// shared state outside the fixture, so it is freed before tagging and again at the end. Both runs
// read the same rows and tag; only the reference range in the format differs.
class Proof : public AnalysisCompany {
 protected:
  // The callback runs last, so it can add to or override the fields set here. The id is read back
  // from the record buffer after the add, before another ARINVB row replaces it.
  static Long batchInvoice(int batch, int type, const char* no, const char* amount, const std::function<void()>& more = {}) {
    TestCompany::add(ARINVB, [&] {
      ARIB.BatchNo = std::to_string(batch);
      ARIB.CustomerID = 1;
      ARIB.Type = static_cast<Byte>(type);
      ARIB.InvoiceNo = no;
      ARIB.Amount = Decimal::fromText(amount);
      ARIB.InvoiceDate = DATE(6, 1, 2026);
      ARIB.DueDate = DATE(7, 1, 2026);
      if (more) more();
    });
    return ARIB.InvoiceID;
  }
  // With a quantity of 1 the unit price and the line amount agree. The invoice total is not
  // touched, so the caller has to pass one that fits its lines.
  static void detail(Long invoice, const char* item, const char* amount, bool taxable = false) {
    TestCompany::add(ARDETB, [&] {
      ARDB.InvoiceID = invoice;
      ARDB.ItemID = item;
      ARDB.Description = std::string("Item ") + item;
      ARDB.Quantity = 1;
      ARDB.UnitPrice = Decimal::fromText(amount);
      ARDB.Amount = Decimal::fromText(amount);
      ARDB.Taxable = taxable ? 1 : 0;
    });
  }
  Long proofFormat(const std::function<void()>& more = {}) {
    return addFormat("P", [&] {
      ARL.Report = "Invoice Proof Listing";
      ARL.InvoiceType = "B";
      ARL.PrintOrder = "E";
      if (more) more();
    });
  }
};

TEST_F(Proof, TradeFinanceChargesAndProgressBillingsOfTheTaggedBatches) {
  addCustomer(1, "Acme Builders");
  TestCompany::add(ARBATCH, [] { ARB.BatchID = 7; ARB.Description = "June billing"; });
  TestCompany::add(JCHEADER, [] {
    JCH.JobID = "J1";
    JCH.JobName = "Harbor school";
    JCH.CurrentContract = 10000;
    // Billed stands for earlier billings: 2000 plus the 1000 of PB1 makes the 3000 to date checked
    // below.
    JCH.Billed = 2000;
  });
  // The total is the 100.00 line plus 7 of tax, and 7 over the taxable 100 gives the 7.00% looked
  // for.
  const Long t = batchInvoice(7, 0, "T100", "107.00", [] { ARIB.Tax1 = 7; ARIB.ARAccount = "1200"; });
  detail(t, "BRICK", "100.00", true);
  const Long fc = batchInvoice(7, 4, "FC1", "15.00", [] { ARIB.ARAccount = "1200"; });
  detail(fc, "FINANCE", "15.00");
  batchInvoice(7, 2, "PB1", "1000.00", [] { ARIB.JobID = "J1"; ARIB.Retention = 100; ARIB.ARAccount = "1200"; });
  // Same customer and type as T100, so only the batch number can keep it out.
  batchInvoice(8, 0, "UNTAGGED", "55.00");
  FREE(TAGQUE);
  TAG.ID = 7;
  ADD(TAGQUE);

  std::string text = runReport(proofFormat(), "Invoice Proof List.pdf", [] { PrintARIProof(); });
  EXPECT_NE(text.find("Receivables Trade Invoice Proof Listing"), std::string::npos) << text;
  EXPECT_NE(text.find("Batch 7 June billing"), std::string::npos);
  EXPECT_NE(text.find("T100 ("), std::string::npos);
  EXPECT_NE(text.find("BRICK"), std::string::npos);
  EXPECT_NE(text.find("(7.00%)"), std::string::npos) << "tax over the taxable subtotal";
  EXPECT_NE(text.find("FC1 ("), std::string::npos) << "finance charges are proofed" << text;
  EXPECT_NE(text.find("Progress Billing Proof Listing"), std::string::npos);
  EXPECT_NE(text.find("Harbor school"), std::string::npos);
  EXPECT_NE(text.find("10.00%"), std::string::npos) << "current: 1000 of a 10000 contract";
  EXPECT_NE(text.find("30.00%"), std::string::npos) << "to date: 3000 of 10000";
  // Each percent stands apart from the amount before it.
  EXPECT_NE(text.find("1,000.00 10.00%"), std::string::npos) << text;
  EXPECT_NE(text.find("3,000.00 30.00%"), std::string::npos) << text;
  EXPECT_EQ(text.find("UNTAGGED"), std::string::npos);

  // A reference range that leaves out account 1200 leaves nothing to print.
  text = runReport(proofFormat([] {
    ARL.SelectedRef = 1;
    ARL.RefFrom = 1300;
    ARL.RefTo = 1400;
  }), "Invoice Proof List.pdf", [] { PrintARIProof(); });
  EXPECT_EQ(text.find("T100"), std::string::npos);
  FREE(TAGQUE);
}

}  // namespace
}  // namespace crv::ar
