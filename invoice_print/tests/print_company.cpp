/*
 * Fills a test company with settings, customers, jobs, batches and invoices, and records the work
 * rows an invoice print produces instead of drawing them. The constructor registers a format
 * "TEST" whose handlers copy the current user's ARINVPRT and ARDETPRT rows into `seen`, one entry
 * per call. Ids returned by customer() and unposted() feed the later calls, so a customer is added
 * before its invoices. Everything goes through the global record buffers, so a helper overwrites
 * whatever its record held before.
 */
#include "invoice_print/tests/print_company.h"

#include "invoice_print/createarinvprt.h"
#include "invoice_print/printfields.h"
#include "platform/db/file.h"
#include "platform/suite/crvdata/ar/arbatch.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/ardetail.h"
#include "platform/suite/crvdata/ar/ardetb.h"
#include "platform/suite/crvdata/ar/ardetprt.h"
#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/ar/arinvb.h"
#include "platform/suite/crvdata/ar/arinvprt.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/jc/jcheader.h"
#include "platform/suite/crvdata/sys/systems.h"

namespace printtest {

using namespace crv;
using crv::ar::keyOf;

// Puts the print globals back to a known start, since an earlier test may have changed them.
// USERID also decides which rows readWorkRows returns.
PrintCompany::PrintCompany() {
  USERID = "ABC";
  ar::InvoiceNumber = 0;
  ar::InvoiceNumberRead = 0;
  ar::AssignInvoiceNumber = 'N';
  ar::InvoiceTypes = ' ';
  ar::PrintCondition = 'A';
  ar::SetPrintedFlag = 0;
  ar::PRINTMOD = ar::InvoicePrintModule{};
  TAGQUE.FREE();
  // Both handlers hold `this`, so the format must not stay registered after the object is gone;
  // the destructor takes it out.
  ar::registerInvoiceFormat({.code = "TEST",
                             .trade = [this](const ar::InvoicePrintRequest& r) {
                               // The rows are copied before duringPrint runs, so what that
                               // callback changes does not show in this pass. `outcome` is read
                               // after it, so the callback can still decide the result.
                               seen.push_back(readWorkRows(r.pass));
                               if (duringPrint) duringPrint();
                               return outcome;
                             },
                             .progress = [this](const ar::InvoicePrintRequest& r) {
                               seen.push_back(readWorkRows(r.pass));
                               if (duringPrint) duringPrint();
                               return outcome;
                             },
                             .asksPrintType = false,
                             .ready = {}});
}

PrintCompany::~PrintCompany() {
  ar::unregisterInvoiceFormat("TEST");
  TAGQUE.FREE();
}

// `more` runs last within the add, so it can override any default set here. All three copy labels
// are filled whatever `copies` says.
void PrintCompany::settings(std::string_view format, int copies, const std::function<void()>& more) {
  TestCompany::add(SYSTEMS, [&] {
    SYS.CompanyName = "Corvane Builders";
    SYS.Address1 = "1 Yard Rd";
    SYS.City = "Denver";
    SYS.State = "CO";
    SYS.Zip = "80202";
    SYS.InvoiceFormat = format;
    SYS.InvoiceCopies = static_cast<Byte>(copies);
    SYS.CopyLabel1 = "Customer Copy";
    SYS.CopyLabel2 = "File Copy";
    SYS.CopyLabel3 = "Office Copy";
    if (more) more();
  });
}

Long PrintCompany::customer(std::string_view name, const std::function<void()>& more) {
  TestCompany::add(ARCUST, [&] {
    ARC.CustomerName = name;
    ARC.Address = "12 Main St";
    ARC.City = "Springfield";
    ARC.State = "IL";
    ARC.Zip = "62701";
    if (more) more();
  });
  // The id is read from the record buffer the add leaves behind; nothing here sets it unless
  // `more` does.
  return ARC.CustomerID;
}

void PrintCompany::batch(Long id) {
  TestCompany::add(ARBATCH, [&] { ARB.BatchID = id; ARB.SortID = id; });
}

// The batch number is stored as text. Lines are numbered from 1 with amounts 10, 20, 30, so three
// lines total 60 whatever row.amount says; a test that needs them to agree must pass a matching
// amount. Zero lines leaves a bare invoice.
Long PrintCompany::unposted(Long batch, const InvoiceRow& row) {
  TestCompany::add(ARINVB, [&] {
    ARIB.BatchNo = std::to_string(batch);
    ARIB.CustomerID = row.customer;
    ARIB.Type = row.type;
    ARIB.InvoiceNo = row.number;
    ARIB.Amount = row.amount;
    ARIB.PrintFlag = row.printed;
    ARIB.JobID = row.job;
    ARIB.Memo = row.memo;
    ARIB.Description = "Invoice " + row.number;
  });
  const Long id = ARIB.InvoiceID;
  for (int i = 1; i <= row.lines; ++i) {
    TestCompany::add(ARDETB, [&] {
      ARDB.InvoiceID = id;
      ARDB.SequenceNo = i;
      ARDB.Description = "Line " + std::to_string(i);
      ARDB.Amount = Decimal(10 * i);
    });
  }
  return id;
}

// Like unposted(), but in the posted files: no batch, marked posted with pay status "O", and its
// lines carry no amounts.
Long PrintCompany::posted(const InvoiceRow& row, const std::function<void()>& more) {
  TestCompany::add(ARINV, [&] {
    ARI.CustomerID = row.customer;
    ARI.Type = row.type;
    ARI.InvoiceNo = row.number;
    ARI.Amount = row.amount;
    ARI.PrintFlag = row.printed;
    ARI.JobID = row.job;
    ARI.Memo = row.memo;
    ARI.Posted = 1;
    ARI.PayStatusFlag = "O";
    if (more) more();
  });
  const Long id = ARI.InvoiceID;
  for (int i = 1; i <= row.lines; ++i) {
    TestCompany::add(ARDETAIL, [&] {
      ARD.InvoiceID = id;
      ARD.SequenceNo = i;
      ARD.Description = "Posted line " + std::to_string(i);
    });
  }
  return id;
}

Long PrintCompany::job(std::string_view id, const Decimal& contract, std::string_view defaultPO) {
  TestCompany::add(JCHEADER, [&] {
    JCH.JobID = id;
    JCH.JobName = "Job " + std::string(id);
    JCH.CurrentContract = contract;
    JCH.DefaultPONumber = defaultPO;
  });
  // Jobs are keyed by the caller's own text id, so there is no number to hand back and the result
  // is always 0.
  return 0;
}

std::string PrintCompany::numberOf(Long id) {
  // Opens the file only when it is closed and closes only what it opened, so a call made from
  // duringPrint leaves a file the print is using open. ARIB is overwritten all the same.
  const bool open = db::isOpen(ARINVB);
  if (!open) OPEN(ARINVB);
  CLEAR(ARIB);
  ARIB.InvoiceID = id;
  std::string n = GET(ARINVB, keyOf(ARIB.KEYINVOICEID)) ? ARIB.InvoiceNo.clip() : "?";
  if (!open) CLOSE(ARINVB);
  return n;
}

Byte PrintCompany::printedOf(Long id) {
  const bool open = db::isOpen(ARINVB);
  if (!open) OPEN(ARINVB);
  CLEAR(ARIB);
  ARIB.InvoiceID = id;
  // 99 means no such invoice, to keep that apart from a flag of 0.
  Byte f = GET(ARINVB, keyOf(ARIB.KEYINVOICEID)) ? ARIB.PrintFlag : 99;
  if (!open) CLOSE(ARINVB);
  return f;
}

// Counts the rows of all users, unlike readWorkRows, so 0 means both work files are empty.
std::int64_t PrintCompany::workRows() const {
  return base.count("ARINVPRT") + base.count("ARDETPRT");
}

SeenPass readWorkRows(char pass) {
  SeenPass p;
  p.pass = pass;
  const bool open = db::isOpen(ARINVPRT);
  if (!open) OPEN(ARINVPRT);
  const bool openLines = db::isOpen(ARDETPRT);
  if (!openLines) OPEN(ARDETPRT);
  // Clearing first leaves the rest of the key blank, so SET starts at the user's first row. NEXT
  // then reads in key order until the user changes or the file ends.
  CLEAR(ARIP);
  ARIP.UserID = USERID.view();
  SET(keyOf(ARIP.KEYUSER), keyOf(ARIP.KEYUSER));
  // Runs in step with p.rows: ids[i] is the invoice of p.rows[i], which the line count below
  // relies on.
  std::vector<Long> ids;
  while (NEXT(ARINVPRT) && ARIP.UserID == USERID) {
    SeenRow r;
    r.invoiceNo = ARIP.InvoiceNo.clip();
    r.description = ARIP.Description.clip();
    r.copyLabel = ARIP.CopyLabel.clip();
    r.address1 = ARIP.AddressLine1.clip();
    r.memo = ARIP.Memo.clip();
    r.purchaseOrder = ARIP.PurchaseOrderID.clip();
    r.type = ARIP.Type;
    r.net = ARIP.NetBillingAmount.value();
    r.currentPercent = ARIP.CurrentPercentComplete.value();
    r.priorPercent = ARIP.PriorBillingsPercent.value();
    r.currentTotal = ARIP.CurrentTotalBilling.value();
    r.prior = ARIP.PriorBillings.value();
    r.gross = ARIP.GrossAmountThisInvoice.value();
    ids.push_back(ARIP.InvoiceID);
    p.rows.push_back(r);
  }
  // Counts lines by user and invoice, stopping when either changes. Work rows that share an
  // InvoiceID each get the full count of its lines.
  for (std::size_t i = 0; i < ids.size(); ++i) {
    CLEAR(ARDP);
    ARDP.UserID = USERID.view();
    ARDP.InvoiceID = ids[i];
    SET(keyOf(ARDP.KEYUSERINV), keyOf(ARDP.KEYUSERINV));
    while (NEXT(ARDETPRT) && ARDP.InvoiceID == ids[i] && ARDP.UserID == USERID) ++p.rows[i].lines;
  }
  if (!openLines) CLOSE(ARDETPRT);
  if (!open) CLOSE(ARINVPRT);
  return p;
}

}  // namespace printtest
