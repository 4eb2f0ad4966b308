// A progress billing and a final retention billing entered in the billing window post as
// they were saved there, and move the job's figures.
#include <gtest/gtest.h>

#include <string>

#include "invoices/invoicemodule.h"
#include "invoices/tests/invoice_company.h"
#include "invoices/updatearbill.h"
#include "platform/db/file.h"
#include "platform/db/rows.h"
#include "platform/suite/crvdata/ar/arbatch.h"
#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/ar/arinvb.h"
#include "platform/suite/crvdata/gl/gltrans.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/jc/jcheader.h"
#include "platform/suite/crvmisc/postinvoices.h"
#include "platform/ui/script.h"
#include "platform/ui/ui.h"

namespace invtest {
namespace {

using namespace crv;
using namespace crv::ar;
using namespace crv::ui;

Decimal d(const char* text) { return Decimal::fromText(text); }

class BillingPostingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    company.addAccount("1200", "R", "Receivables");
    company.setAccounts("4900", "4100", "1200");
    company.setNumbering(1005, true);
    customer = company.addCustomer("Acme Builders");
    company.addJob("J1", "Main Street", customer, d("10000"), d("2500"), 10);
    company.addBatch(1, "Progress");
    company.addBatch(2, "Retention");
    INVMOD = InvoiceModGroup{};
  }

  // The billing window, opened as the batch list opens it for a new billing of `type`.
  void enter(Script& s, Byte type, UShort batch) {
    runWithScript(s, [type, batch] {
      OPEN(ARBATCH);
      CLEAR(ARB);
      ARB.BatchID = batch;
      GET(ARBATCH, ARB.KEYBATCHID);
      CLOSE(ARBATCH);
      INVMOD.InvoiceType = type;
      GLOBALREQUEST = InsertRecord;
      CLEAR(ARIB);
      UpdateARBill();
    });
  }

  JCHEADER_Rec job() {
    JCHEADER_Rec j;
    EXPECT_TRUE(static_cast<bool>(db::find(j, &JCHEADER_Rec::KEYJOBID, [](JCHEADER_Rec& k) { k.JobID = "J1"; })));
    return j;
  }
  ARINV_Rec posted(Long id) {
    ARINV_Rec i;
    EXPECT_TRUE(static_cast<bool>(db::find(i, &ARINV_Rec::KEYINVOICEID, [id](ARINV_Rec& k) { k.InvoiceID = id; })));
    return i;
  }
  // Debits less credits of a ledger account.
  Decimal ledger(const std::string& account) {
    Decimal sum;
    EXPECT_FALSE(db::forAll(&GLTRANS_Rec::KEYRECORDID, [&](const GLTRANS_Rec& g) {
                   if (g.Account.clip() == account)
                     sum += g.DebitCredit == "D" ? Decimal(g.Amount) : -Decimal(g.Amount);
                   return true;
                 }).failed());
    return sum;
  }

  Company company;
  Long customer = 0;
};

TEST_F(BillingPostingTest, BillingsSavedInTheWindowPostAndMoveTheJobsFigures) {
  // 40% complete on a 10,000 contract with 2,500 billed: 1,500 billed now, 150 of it retained.
  Script progress;
  progress.expectWindow("Adding a Progress Billing in Batch (1) Progress")
      .type("?EnteredCustomer", std::to_string(customer))
      .type("?ARIB:JobID", "J1")
      .type("?ARIB:PercentBilled", "40")
      .expectText("?ARIB:Amount", "1,500.00")
      .expectText("?ARIB:Retention", "150.00")
      .press("?OK");
  enter(progress, 2, 1);
  ASSERT_EQ(GLOBALRESPONSE, RequestCompleted);
  const Long progressId = ARIB.InvoiceID;

  InvoicePostingResult r = postInvoiceBatches({1});
  ASSERT_TRUE(r.posted) << (r.reasons.empty() ? std::string() : r.reasons.front());
  EXPECT_EQ(r.lines, 0);
  EXPECT_EQ(company.count("ARINVB"), 0);
  const ARINV_Rec billed = posted(progressId);
  EXPECT_EQ(billed.Type, 2);
  EXPECT_EQ(Decimal(billed.Amount), d("1500"));
  EXPECT_EQ(Decimal(billed.PreTaxAmount), d("1500"));
  EXPECT_EQ(Decimal(billed.Retention), d("150"));
  EXPECT_EQ(Decimal(job().Billed), d("4000"));
  EXPECT_EQ(Decimal(job().Retained), d("150"));
  EXPECT_EQ(ledger("1200"), d("1500"));
  EXPECT_EQ(ledger("4000"), d("-1500"));

  // The retention held on it, billed in full on a final retention billing.
  Script retention;
  retention.expectWindow("Adding a Retention Billing in Batch (2) Retention")
      .type("?EnteredCustomer", std::to_string(customer))
      .type("?ARIB:JobID", "J1")
      .expectText("?FinalRetentionBilled", "150.00")
      .expectRows("?RetentionList", 1)
      .press("?OK");
  enter(retention, 3, 2);
  ASSERT_EQ(GLOBALRESPONSE, RequestCompleted);
  const Long retentionId = ARIB.InvoiceID;

  r = postInvoiceBatches({2});
  ASSERT_TRUE(r.posted) << (r.reasons.empty() ? std::string() : r.reasons.front());
  const ARINV_Rec release = posted(retentionId);
  EXPECT_EQ(release.Type, 3);
  EXPECT_EQ(Decimal(release.Amount), d("150"));
  EXPECT_EQ(Decimal(posted(progressId).RetentionBillingsApplied), d("150"));
  EXPECT_EQ(company.count("ARRETRECB"), 0);
  EXPECT_EQ(company.count("ARRETREC"), 1);
  EXPECT_EQ(Decimal(job().Billed), d("4000"));
  EXPECT_EQ(Decimal(job().RetentionReconciled), d("150"));
  // The retention was income when the progress billing posted: billing it again only moves it
  // between receivables.
  EXPECT_EQ(ledger("1200"), d("1500"));
  EXPECT_EQ(ledger("4000"), d("-1500"));
}

}  // namespace
}  // namespace invtest
