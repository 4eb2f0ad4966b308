#include "customers/customerchecks.h"

#include "platform/abc/filemanager.h"
#include "platform/db/file.h"
#include "platform/runtime/decimal.h"
#include "platform/runtime/errors.h"
#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/ar/arinvrec.h"
#include "platform/suite/crvdata/ar/arrcpt.h"

namespace crv::ar {

namespace {

using abc::FileManager;
using abc::Level;

// The next row of a walk: true for a row, false at the end. A failed read is reported and
// answers false with `failed` set, so a check that could not read never passes.
bool nextRow(FileManager& file, bool& failed) {
  if (file.TryNext() == Level::Benign) return true;
  if (ERRORCODE() != Err::RecordNotAvailable) {
    failed = true;
    file.SetError(abc::Msg::RetrieveError);
    file.Throw();
  }
  return false;
}

// Starts a walk of `file` by `key` at the buffer's values; a failure is reported.
bool startWalk(FileManager& file, const db::Key& key) {
  if (file.UseFile() != Level::Benign) return false;
  if (SET(key, key)) return true;
  file.SetError(abc::Msg::RetrieveError);
  file.Throw();
  return false;
}

}  // namespace

InvoiceState customerInvoiceState(Long customerId) {
  FileManager& invoices = Access::get(ARINV);
  CLEAR(ARI, -1);
  ARI.CustomerID = customerId;
  if (!startWalk(invoices, ARI.KEYCUSTOMERID)) return InvoiceState::Unreadable;
  InvoiceState state = InvoiceState::None;
  bool failed = false;
  while (nextRow(invoices, failed) && ARI.CustomerID == customerId) {
    if (ARI.PayStatusFlag == "O") return InvoiceState::Open;
    state = InvoiceState::Closed;
  }
  return failed ? InvoiceState::Unreadable : state;
}

ReceiptState customerReceiptState(Long customerId) {
  FileManager& receipts = Access::get(ARRCPT);
  FileManager& links = Access::get(ARINVREC);
  CLEAR(ARR, -1);
  ARR.CustomerID = customerId;
  if (!startWalk(receipts, ARR.KEYCUSTOMERID)) return ReceiptState::Unreadable;
  ReceiptState state = ReceiptState::None;
  bool failed = false;
  while (nextRow(receipts, failed) && ARR.CustomerID == customerId) {
    state = ReceiptState::Reconciled;
    if (ARR.MiscReceipt == 1) continue;
    Decimal received;
    Decimal retention;
    CLEAR(ARIR, -1);
    ARIR.ReceiptNumber = ARR.ReceiptNumber;
    if (!startWalk(links, ARIR.KEYRECEIPTNUMBER)) return ReceiptState::Unreadable;
    while (nextRow(links, failed) && ARIR.ReceiptNumber == ARR.ReceiptNumber) {
      received = received + Decimal(ARIR.AmountReceived);
      retention = retention + Decimal(ARIR.RetentionReceived);
    }
    if (failed) return ReceiptState::Unreadable;
    if (Decimal(ARR.Amount) - received != Decimal(0) || Decimal(ARR.RetentionPaid) - retention != Decimal(0))
      return ReceiptState::Unreconciled;
  }
  return failed ? ReceiptState::Unreadable : state;
}

}  // namespace crv::ar
