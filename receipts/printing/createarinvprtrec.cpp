// The work rows of the cash receipt: one ARINVPRT row per receipt, for this user only,
// built from a receipt of a batch, every receipt of a batch, or a posted receipt.
#include <array>
#include <string>
#include <vector>

#include "frame/companyblock.h"
#include "platform/db/file.h"
#include "platform/db/rows.h"
#include "platform/db/transaction.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/ar/arbatchr.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/ardetprt.h"
#include "platform/suite/crvdata/ar/arinvprt.h"
#include "platform/suite/crvdata/ar/arrcpt.h"
#include "platform/suite/crvdata/ar/arrcptb.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/ui/dialogs.h"
#include "receipts/printing/receiptprinting.h"

namespace crv::ar::receiptprint {

namespace {

// The fields a posted and a batch receipt share, as the work row takes them.
struct Receipt {
  Long number = 0;
  Long customer = 0;
  Byte misc = 0;
  // batch is filled for a batch receipt, fp and fpLabel for a posted one; whichever does not apply
  // stays empty and prints blank.
  std::string source, job, check, description, batch, fp, fpLabel;
  Date date;
  Decimal amount, retention;
  bool progress = false;
};

// Works for both record types because they name these fields alike. Batch number and fiscal period
// are not shared, so receiptsAsked() adds them after the call.
template <class Rec>
Receipt receiptOf(const Rec& r) {
  Receipt x;
  x.number = r.ReceiptNumber;
  x.customer = r.CustomerID;
  x.misc = r.MiscReceipt;
  x.source = r.MiscSource.clip();
  x.job = r.JobID.clip();
  x.check = r.CheckNumber.clip();
  x.description = r.Description.clip();
  x.date = r.ReceiptDate;
  x.amount = r.Amount.value();
  x.retention = r.RetentionPaid.value();
  x.progress = r.ProgressBillingReceipt != 0;
  return x;
}

// Returns false whatever happened, so a caller can show the message and give up in one statement.
bool failed(std::string_view action) {
  ui::MESSAGE(ERROR() + std::string(action));
  return false;
}

// Adds one work row and expects to run inside the caller's transaction, after the user's earlier
// rows have gone.
bool writeRow(const Receipt& r) {
  ARINVPRT_Rec row;
  CLEAR(row);
  row.UserID = USERID.view();
  // The work row's invoice fields carry the receipt number, once as a number and once as text.
  row.InvoiceID = r.number;
  row.InvoiceNo = std::to_string(r.number);
  row.BatchNo = r.batch;
  row.FPPosted = r.fp;
  row.FPPostedLabel = r.fpLabel;
  row.CustomerID = r.customer;
  row.InvoiceDate = r.date;
  row.CheckNo = r.check;
  row.Retention = r.retention;
  row.Amount = r.amount;
  row.Memo = r.description;
  // The job is printed for a progress billing receipt only; on other receipts the field stays
  // blank even if the receipt names a job.
  if (r.progress && !r.job.empty()) row.JobID = r.job;
  std::array<std::string, 6> lines{};
  // A miscellaneous receipt prints its source as the single address line. Without a source it is
  // treated like the others and takes the customer's address.
  if (r.misc == 1 && !r.source.empty()) {
    lines[0] = r.source;
  } else {
    ARCUST_Rec c;
    CLEAR(c);
    const db::Read found = db::find(c, &ARCUST_Rec::KEYCUSTOMERID, [&](ARCUST_Rec& k) { k.CustomerID = r.customer; });
    if (found.failed()) return failed(" Reading ARCust");
    // A customer that is not found is no error: the six lines stay empty and the row is still
    // written.
    if (found) lines = billToLines(c);
  }
  // Pointers to the six separate fields, in print order, so that one loop can fill them from the
  // array.
  Str<50>* fields[] = {&row.AddressLine1, &row.AddressLine2, &row.AddressLine3,
                       &row.AddressLine4, &row.AddressLine5, &row.AddressLine6};
  for (std::size_t i = 0; i < 6; ++i) *fields[i] = lines[i];
  if (db::add(row).failed()) return failed(" Inserting ARInvPrt");
  return true;
}

// The receipts the caller asked for.
std::vector<Receipt> receiptsAsked(bool& ok) {
  std::vector<Receipt> out;
  // The global value picks the receipts: 0 takes every receipt of the batch in ARBR, a whole
  // number such as 1234 the posted receipt 1234, and a number with a fraction such as 1234.1 the
  // batch receipt 1234.
  const Decimal asked = DECIMALVARIABLE.value();
  const Long whole = static_cast<Long>(asked.toInt64());
  db::Read r;
  if (asked.isZero()) {
    // Copied once, so the bounds of the walk do not depend on the shared ARBR buffer while rows
    // are being read.
    const UShort batch = ARBR.BatchID;
    r = db::forEach(
        &ARRCPTB_Rec::KEYBATCHID, [&](ARRCPTB_Rec& k) { k.BatchID = batch; },
        [&](const ARRCPTB_Rec& x) { return x.BatchID == batch; },
        [&](const ARRCPTB_Rec& x) {
          out.push_back(receiptOf(x));
          out.back().batch = std::to_string(x.BatchID);
        });
  } else if (Decimal(whole) == asked) {
    ARRCPT_Rec p;
    r = db::find(p, &ARRCPT_Rec::KEYRECEIPTNUMBER, [&](ARRCPT_Rec& k) { k.ReceiptNumber = whole; });
    // A receipt that is not found leaves the list empty without counting as a failure.
    if (r) {
      out.push_back(receiptOf(p));
      out.back().fp = std::to_string(p.FPPosted);
      out.back().fpLabel = p.FPPostedLabel.clip();
    }
  } else {
    ARRCPTB_Rec b;
    r = db::find(b, &ARRCPTB_Rec::KEYRECEIPTNUMBER, [&](ARRCPTB_Rec& k) { k.ReceiptNumber = whole; });
    if (r) {
      out.push_back(receiptOf(b));
      out.back().batch = std::to_string(b.BatchID);
    }
  }
  // The message appears only when the read failed; failed() then supplies the false for ok.
  ok = !r.failed() || failed(" Reading receipts");
  return out;
}

}  // namespace

// The receipts are read before anything is deleted, so a failed read leaves the user's earlier
// work rows as they were. An empty list still goes through and clears them.
void CreateARInvPrtRec() {
  fillCompanyBlock(true, 7);
  bool ok = true;
  const std::vector<Receipt> receipts = receiptsAsked(ok);
  if (!ok) return;
  db::Transaction t({ARINVPRT, ARDETPRT});
  if (!t) {
    failed(" Starting the receipt print");
    return;
  }
  // This user's earlier work rows and their lines go; other users' rows stay.
  std::vector<Long> lines, rows;
  // Only the ids are collected here and the deletes follow afterwards, so no walk runs over a
  // table that is losing rows.
  const db::Read l = db::forEach(
      &ARDETPRT_Rec::KEYUSERINV, [](ARDETPRT_Rec& k) { k.UserID = USERID.view(); },
      [](const ARDETPRT_Rec& x) { return x.UserID == USERID; }, [&](const ARDETPRT_Rec& x) { lines.push_back(x.RecordID); });
  const db::Read h = db::forEach(
      &ARINVPRT_Rec::KEYUSER, [](ARINVPRT_Rec& k) { k.UserID = USERID.view(); },
      [](const ARINVPRT_Rec& x) { return x.UserID == USERID; }, [&](const ARINVPRT_Rec& x) { rows.push_back(x.RecordID); });
  if (l.failed() || h.failed()) {
    failed(" Reading ARInvPrt");
    return;
  }
  for (Long id : lines)
    if (db::remove(&ARDETPRT_Rec::KEYRECORDID, [&](ARDETPRT_Rec& k) { k.RecordID = id; }).failed()) {
      failed(" Deleting ARDetPrt");
      return;
    }
  for (Long id : rows)
    if (db::remove(&ARINVPRT_Rec::KEYRECORDID, [&](ARINVPRT_Rec& k) { k.RecordID = id; }).failed()) {
      failed(" Deleting ARInvPrt");
      return;
    }
  // writeRow() has already shown its message, so leaving before the commit is all that remains to
  // do.
  for (const Receipt& r : receipts)
    if (!writeRow(r)) return;
  if (!t.commit()) failed(" Saving ARInvPrt");
}

}  // namespace crv::ar::receiptprint
