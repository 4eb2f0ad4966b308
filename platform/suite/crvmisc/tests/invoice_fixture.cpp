/*
 * Fills a temporary company with the records that invoice tests need and offers helpers to add
 * batches, invoices, serial units and receipts. The constructor opens the files and writes
 * settings, a ledger year, customers, a job and stock, and the helpers build on those. They work
 * through the global record buffers, so a call overwrites what a buffer held and leaves its own
 * record there. The ledger helpers then read back what was posted to GLTRANS.
 */
#include "platform/suite/crvmisc/tests/invoice_fixture.h"

#include <gtest/gtest.h>

#include "platform/runtime/errors.h"
#include "platform/suite/crvdata/ar/arbatch.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/ardetail.h"
#include "platform/suite/crvdata/ar/ardetb.h"
#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/ar/arinvb.h"
#include "platform/suite/crvdata/ar/arinvc.h"
#include "platform/suite/crvdata/ar/arinvreb.h"
#include "platform/suite/crvdata/cs/csauthb.h"
#include "platform/suite/crvdata/gl/glfiscal.h"
#include "platform/suite/crvdata/gl/glmaster.h"
#include "platform/suite/crvdata/gl/gltrans.h"
#include "platform/suite/crvdata/in/initem.h"
#include "platform/suite/crvdata/in/inmaster.h"
#include "platform/suite/crvdata/in/inpurch.h"
#include "platform/suite/crvdata/jc/jcheader.h"
#include "platform/suite/crvdata/sys/images.h"
#include "platform/suite/crvdata/sys/notes.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/suite/testing/ledgeryear.h"

namespace crvtest {

using namespace crv;

namespace {
// ASSERT_TRUE needs a function that returns void, so the constructor and the helpers that return
// an id go through this one. A failure is recorded with the database's error text but ends only
// this function; the caller carries on.
void must(bool ok, const char* what) { ASSERT_TRUE(ok) << what << ": " << ERROR(); }
}  // namespace

InvoiceCompany::InvoiceCompany(const std::string& url) : TempCompany(url) {
  for (const db::File& f : {db::File(SYSTEMS), db::File(GLMASTER), db::File(GLFISCAL), db::File(ARCUST), db::File(JCHEADER), db::File(INMASTER),
                        db::File(INITEM), db::File(ARBATCH), db::File(ARINVB), db::File(ARDETB), db::File(ARINV), db::File(ARDETAIL),
                        db::File(GLTRANS), db::File(INPURCH), db::File(CSAUTHB), db::File(NOTES), db::File(IMAGES), db::File(ARINVC)})
    must(OPEN(f), "open");
  CLEAR(SYS);
  SYS.ARAccount = "1200";
  SYS.CashAccount = "1000";
  SYS.DefaultIncomeAccount = "4000";
  SYS.SalesTaxAccount = "2200";
  must(ADD(SYSTEMS), "settings");
  // The answer is null on success and otherwise a text that serves as the failure message.
  const char* failed = testing_ledger::addLedgerYear({"1000", "1200", "2200", "4000", "4100"}, 2026, 6);
  must(failed == nullptr, failed ? failed : "");
  for (Long id : {1, 2}) {
    CLEAR(ARC);
    ARC.CustomerID = id;
    ARC.CustomerName = "Customer " + std::to_string(id);
    ARC.Active = 1;
    must(ADD(ARCUST), "customer");
  }
  CLEAR(JCH);
  JCH.JobID = "J100";
  JCH.JobName = "Main Street";
  must(ADD(JCHEADER), "job");
  for (const char* item : {"BOLT", "PUMP"}) {
    CLEAR(INM);
    INM.ItemID = item;
    // Only PUMP is serialized, so tests have one item of each kind.
    INM.Serialized = std::string(item) == "PUMP" ? 1 : 0;
    INM.QuantityOnHand = 10;
    INM.QuantityCommitted = 3;
    must(ADD(INMASTER), "item");
    CLEAR(INI);
    INI.ItemID = item;
    INI.LocationID = "MAIN";
    INI.BinID = "A1";
    // The same 10 on hand and 3 committed as in the item record, so the item's totals agree with
    // its only location.
    INI.QuantityOnHand = 10;
    INI.QuantityCommitted = 3;
    must(ADD(INITEM), "stock");
  }
}

void InvoiceCompany::addBatch(UShort id, bool repeating, const std::string& inUseBy) {
  CLEAR(ARB);
  ARB.BatchID = id;
  ARB.Description = "Batch " + std::to_string(id);
  ARB.UserID = "ABC";
  ARB.InUseBy = inUseBy;
  ARB.Repeating = repeating ? 1 : 0;
  // The sort id follows the batch id, so both give the same order.
  ARB.SortID = id;
  must(ADD(ARBATCH), "batch");
}

Long InvoiceCompany::addInvoice(UShort batch, Long customer, Byte type) {
  // Lines of 60 and 40 with tax of 8 come to 108, and the freight of 2 added below makes 110. The
  // first line leaves its income account blank; the second names 4100.
  const Long id = addInvoiceWith(batch, {{"", 1, Decimal(60), ""}, {"", 1, Decimal(40), "4100"}}, Decimal(8), customer,
                                 type);
  // ARIB still holds the invoice that addInvoiceWith wrote last, so only the changed fields need
  // setting.
  ARIB.Freight = 2;
  ARIB.Amount = 110;
  putInvoice();
  return id;
}

// The invoice is added first because its lines need its id; the totals are summed while the lines
// go in, and the invoice is then written a second time. The answer is the new id, and ARIB is left
// holding the finished invoice.
Long InvoiceCompany::addInvoiceWith(UShort batch, const std::vector<LineSpec>& lines, Decimal tax, Long customer,
                                    Byte type) {
  CLEAR(ARIB);
  ARIB.BatchNo = std::to_string(batch);
  ARIB.CustomerID = customer;
  ARIB.Type = type;
  ARIB.InvoiceDate = DATE(3, 15, 2026);
  ARIB.DueDate = DATE(4, 14, 2026);
  ARIB.Description = "Work done";
  must(ADD(ARINVB), "invoice");
  const Long id = ARIB.InvoiceID;
  // The number is derived from the id given by ADD, so invoice 1 becomes 1001; it reaches the
  // database with the second write.
  ARIB.InvoiceNo = std::to_string(1000 + id);
  Decimal pretax;
  Long seq = 0;
  for (const LineSpec& l : lines) {
    CLEAR(ARDB);
    ARDB.InvoiceID = id;
    ARDB.SequenceNo = ++seq;
    ARDB.ItemID = l.item;
    ARDB.Quantity = l.quantity;
    ARDB.Amount = l.amount;
    ARDB.IncomeAccount = l.income;
    ARDB.RelieveInventory = l.relieve ? 1 : 0;
    ARDB.LocationID = "MAIN";
    ARDB.BinID = "A1";
    ARDB.Description = "Line " + std::to_string(seq);
    must(ADD(ARDETB), "line");
    pretax += l.amount;
  }
  ARIB.PreTaxAmount = pretax;
  ARIB.Tax1 = tax;
  ARIB.Amount = pretax + tax;
  putInvoice();
  return id;
}

void InvoiceCompany::putInvoice() {
  // PUT writes back the record that was read last, so the invoice has to be fetched first. That
  // GET overwrites the buffer, hence the copy, which is put back before the write.
  const ARINVB_Rec keep = ARIB;
  CLEAR(ARIB);
  ARIB.InvoiceID = keep.InvoiceID;
  must(GET(ARINVB, ARIB.KEYINVOICEID), "invoice read");
  ARIB = keep;
  must(PUT(ARINVB), "invoice write");
}

// Finds the detail id of an invoice's line, where n counts from 0. The answer is 0 when the
// invoice has too few lines.
Long InvoiceCompany::lineOf(Long invoice, int n) {
  // Low values in the other fields place the start of the reading before the invoice's first line.
  CLEAR(ARDB, -1);
  ARDB.InvoiceID = invoice;
  SET(ARDB.KEYINVOICEID, ARDB.KEYINVOICEID);
  // For n = 2 three records are read; the end of the file or a line of another invoice stops the
  // search early.
  for (int i = 0; i <= n; ++i)
    if (!NEXT(ARDETB) || ARDB.InvoiceID != invoice) return 0;
  return ARDB.DetailID;
}

void InvoiceCompany::addSerialUnits(const std::string& item, int count, Long holdingLine) {
  for (int i = 0; i < count; ++i) {
    CLEAR(INPU);
    INPU.ItemID = item;
    // Serial ids start at 100 on each call, so a second call for the same item repeats them.
    INPU.SerialID = 100 + i;
    INPU.LocationID = "MAIN";
    INPU.BinID = "A1";
    INPU.QuantityPurchased = 1;
    // The unit's whole quantity of 1 is held for the given invoice line.
    INPU.HoldQuantity = 1;
    INPU.HoldKind = "I";
    INPU.HoldID = holdingLine;
    must(ADD(INPURCH), "unit");
  }
}

void InvoiceCompany::addCardAuthorisation(Long invoice) {
  CLEAR(CSAB);
  CSAB.InvoiceID = invoice;
  CSAB.TranType = "Sale";
  // The amount matches the total of an invoice made by addInvoice.
  CSAB.Amount = 110;
  CSAB.RefNo = "R1";
  CSAB.AuthCode = "OK1";
  must(ADD(CSAUTHB), "card authorisation");
}

void InvoiceCompany::tag(std::initializer_list<Long> batches) {
  // Emptying the queue first makes the given batches the only tagged ones.
  FREE(TAGQUE);
  for (Long b : batches) {
    TAG.ID = b;
    ADD(TAGQUE);
  }
}

// Applies a receipt on both sides: the pending amounts on the posted invoice, and a matching
// ARINVREB row. The write-off goes on the invoice only, and the row is always for customer 1. The
// invoice must already be in ARINV; if it is not, the method ends before anything is written.
void InvoiceCompany::applyReceipt(Long receipt, Long invoice, Decimal paid, Decimal discount, Decimal writeOff) {
  CLEAR(ARI);
  ARI.InvoiceID = invoice;
  ASSERT_TRUE(GET(ARINV, ARI.KEYINVOICEID)) << ERROR();
  ARI.CurrentReceipt = receipt;
  ARI.PendingPayments = paid;
  ARI.PendingDiscounts = discount;
  ARI.ReceivedThisReceipt = paid;
  ARI.DiscRetThisReceipt = discount;
  // The Old fields start equal to the current ones, so the receipt begins with no difference
  // between them.
  ARI.ReceivedThisReceiptOld = paid;
  ARI.DiscRetThisReceiptOld = discount;
  ARI.WriteOffThisReceipt = writeOff;
  ASSERT_TRUE(PUT(ARINV)) << ERROR();
  CLEAR(ARIRB);
  ARIRB.ReceiptNumber = receipt;
  ARIRB.InvoiceID = invoice;
  ARIRB.CustomerID = 1;
  ARIRB.Amount = paid;
  ARIRB.Discount = discount;
  ASSERT_TRUE(ADD(ARINVREB)) << ERROR();
}

Decimal InvoiceCompany::debits() { return side("D"); }

Decimal InvoiceCompany::credits() { return side("C"); }

// Adds up one side of the whole GLTRANS table, whatever the batch or account, so equal debits and
// credits show that the postings balance. Reading moves the GLT buffer.
Decimal InvoiceCompany::side(const char* debitCredit) {
  Decimal d;
  SET(GLTRANS);
  while (NEXT(GLTRANS))
    if (GLT.DebitCredit == debitCredit) d += Decimal(GLT.Amount);
  return d;
}

// Answers an account's net balance with debits positive: a debit of 110 and a credit of 100 give
// 10, and an income account normally comes out negative.
Decimal InvoiceCompany::ledger(const std::string& account) {
  Decimal d;
  SET(GLTRANS);
  while (NEXT(GLTRANS)) {
    // The stored account may carry trailing blanks, which clip removes before the comparison.
    if (GLT.Account.clip() != account) continue;
    if (GLT.DebitCredit == "D") d += Decimal(GLT.Amount);
    else d -= Decimal(GLT.Amount);
  }
  return d;
}

}  // namespace crvtest
