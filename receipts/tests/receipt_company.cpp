/*
 * Fills a test company with the rows that receipt entry reads and drives the receipts hub by
 * script. The constructor writes the settings, accounts, customers, job and batch that the other
 * helpers refer to by fixed keys. Rows pass through shared record buffers such as ARI and ARRB, so
 * a later call overwrites what an earlier one left there. The step helper only adds steps to a
 * script; they are played when runHub is given that script.
 */
#include "receipts/tests/receipt_company.h"

#include <gtest/gtest.h>

#include "platform/db/file.h"
#include "platform/runtime/datetime.h"
#include "platform/suite/crvdata/ar/arbatchr.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/ar/arrcptb.h"
#include "platform/suite/crvdata/gl/glmaster.h"
#include "platform/suite/crvdata/gl/gltrans.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/jc/jcheader.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/suite/crvmisc/invoicestatus.h"
#include "platform/runtime/errors.h"
#include "receipts/browsearrecpt.h"

namespace crvtest {

using namespace crv;

ReceiptCompany::ReceiptCompany(const std::string& url) {
  // The switch comes after `company` is built and before the first add, so the rows below land in
  // the database at `url`.
  if (!url.empty()) {
    db::closeConnection();
    db::setDatabase(url);
  }
  TestCompany::add(SYSTEMS, [] {
    SYS.ARAccount = "1200";
    SYS.CashAccount = "1000";
    SYS.DefaultIncomeAccount = "4000";
    SYS.AutoDistribute = 1;
  });
  for (const char* a : {"1000", "1200", "1250", "4000"}) {
    TestCompany::add(GLMASTER, [a] {
      GLM.Account = a;
      GLM.Description = std::string("Account ") + a;
      // The test is for a leading "12": 1200 and 1250 become "R", while 1000 and 4000 become "A".
      GLM.AccountType = std::string(a).rfind("12", 0) == 0 ? "R" : "A";
    });
  }
  for (Long id : {1, 2}) {
    TestCompany::add(ARCUST, [id] {
      ARC.CustomerID = id;
      ARC.CustomerName = id == 1 ? "Acme Builders" : "Brick & Co";
      ARC.Active = 1;
    });
  }
  TestCompany::add(JCHEADER, [] {
    JCH.JobID = "J100";
    JCH.JobName = "Main Street";
    JCH.CustomerID = 1;
    JCH.Active = 1;
  });
  // The number 5 and the name "Deposits" are repeated in newReceipt and in the window titles the
  // scripts wait for, so they must change together.
  TestCompany::add(ARBATCHR, [] {
    ARBR.BatchID = 5;
    ARBR.Description = "Deposits";
    ARBR.UserID = "ABC";
    ARBR.ReInsert = 0;
  });
}

Long ReceiptCompany::invoice(Decimal amount, Decimal discount, int discountDays, const std::string& job, Decimal retention,
                             const std::string& arAccount, Long customer, const std::string& givenNumber) {
  // The first generated number is 1001. A given number advances the counter too, so an invoice
  // generated after one given number gets 1002.
  const std::string number = givenNumber.empty() ? std::to_string(1001 + invoices_) : givenNumber;
  ++invoices_;
  TestCompany::add(ARINV, [&] {
    ARI.CustomerID = customer;
    ARI.InvoiceNo = number;
    ARI.Posted = 1;
    ARI.PayStatusFlag = "O";
    ARI.Amount = amount;
    ARI.Discount = discount;
    // Other negative values are real offsets: -1 gives a discount that expired yesterday.
    ARI.DiscountExpires = discountDays == kNoExpiry ? Date(0) : Date(TODAY() + discountDays);
    ARI.JobID = job;
    ARI.Retention = retention;
    ARI.ARAccount = arAccount;
    ARI.InvoiceDate = DATE(3, 1, 2026);
    ARI.DueDate = DATE(4, 1, 2026);
    ARI.Type = retention.isZero() ? 0 : 2;
  });
  // The id is taken before the later steps, which could reuse the ARI buffer.
  const Long id = ARI.InvoiceID;
  // Filed as the posting files it: its amount on the customer's receivable, and in its balance.
  TestCompany::add(GLTRANS, [&] {
    GLT.JournalID = "AR";
    GLT.TransDate = DATE(3, 1, 2026);
    GLT.Account = arAccount;
    GLT.SubsidiaryID = "C";
    GLT.SubsidiaryCode = std::to_string(customer);
    // The ledger amount is stored without sign: -50 becomes "C" with 50, and 240 becomes "D" with
    // 240.
    GLT.DebitCredit = amount < Decimal(0) ? "C" : "D";
    GLT.Amount = amount < Decimal(0) ? -amount : amount;
  });
  EXPECT_TRUE(refreshCustomerBalance(customer)) << ERROR();
  return id;
}

void ReceiptCompany::newReceipt(Decimal amount, Long customer) {
  CLEAR(ARRB);
  ARRB.BatchID = 5;
  ARRB.CustomerID = customer;
  ARRB.Amount = amount;
  ARRB.ReceiptDate = DATE(4, 2, 2026);
  ARRB.GLAccount = "1000";
  ARRB.ARAccount = "1200";
}

void runHub(ui::Script& s) {
  ui::runWithScript(s, [] {
    GLOBALREQUEST = 0;
    ar::BrowseARRecpt();
  });
}

ui::Script& openNewInvoiceReceipt(ui::Script& s) {
  return s.expectWindow("Receipts Entry")
      .press("?INSERT:2")
      .expectWindow("Receipt Type")
      .press("?InvoiceReceipt")
      .expectWindow("Adding a Receipt in Batch (5) Deposits");
}

ARINV_Rec invoiceRow(Long id) {
  db::File f(ARINV);
  if (!db::isOpen(f)) OPEN(f);
  CLEAR(ARI);
  ARI.InvoiceID = id;
  // A missing id fails the test but does not stop it, and the caller then gets whatever the buffer
  // holds.
  EXPECT_TRUE(GET(ARINV, ARI.KEYINVOICEID));
  return ARI;
}

}  // namespace crvtest
