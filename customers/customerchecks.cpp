#include "customers/customerchecks.h"

#include "platform/abc/filemanager.h"
#include "platform/db/file.h"
#include "platform/runtime/decimal.h"
#include "platform/runtime/errors.h"
#include "platform/suite/crvdata/ar.h"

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

bool isPlainEmailAddress(std::string_view address) {
  const std::size_t at = address.find('@');
  if (at == std::string_view::npos || at == 0 || at + 1 >= address.size()) return false;
  if (address.find('@', at + 1) != std::string_view::npos) return false;
  for (const char ch : address) {
    const auto c = static_cast<unsigned char>(ch);
    if (c <= 0x20 || c == 0x7F) return false;
    if (std::string_view("<>()[]\\,;:\"").find(ch) != std::string_view::npos) return false;
  }
  const std::string_view local = address.substr(0, at);
  const std::string_view domain = address.substr(at + 1);
  const auto dotsOk = [](std::string_view part) {
    return part.front() != '.' && part.back() != '.' && part.find("..") == std::string_view::npos;
  };
  return dotsOk(local) && dotsOk(domain);
}

std::string customerEmailRecipient(std::string_view contact, std::string_view email) {
  if (email.find('@') == std::string_view::npos) return {};
  if (!isPlainEmailAddress(email)) return {};
  for (const char ch : contact) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7F) return {};
  }
  if (contact.find_first_not_of(' ') == std::string_view::npos) return std::string(email);
  return std::string(contact) + " <" + std::string(email) + ">";
}

}  // namespace crv::ar
