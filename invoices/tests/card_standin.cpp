/*
 * Puts four functions in place of the exported card procedures for as long as a CardStandIns
 * object lives. A call is turned into a CardCall from the global fields or arguments its caller
 * filled, added to a shared log, and then answered through globals: GLOBALRESPONSE for the form
 * and the card program, GLO.REFNO for the processor. An approved form also adds a CSAUTHB row. Log
 * and answer queue are static, so a test sets them up after constructing the object, which empties
 * both.
 */
#include "invoices/tests/card_standin.h"

#include <string_view>

#include "frame/cardrequest.h"
#include "platform/components/crypto/keys.h"
#include "platform/db/file.h"
#include "platform/runtime/datetime.h"
#include "platform/suite/crvdata/cs/csauthb.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvmisc/cardkeys.h"
#include "platform/suite/crvmisc/desencryption.h"

namespace cardtest {

using namespace crv;

namespace {

CardCall request(const char* procedure) {
  CardCall c;
  c.procedure = procedure;
  c.kind = ReportFilter.clip();
  c.code = ar::CARDMOD.CardTranCode.clip();
  c.number = GLO.CARDNUMBER.clip();
  c.expMonth = ar::CARDMOD.CardExpMonth.clip();
  c.expYear = ar::CARDMOD.CardExpYear.clip();
  c.reference = GLO.REFNO.clip();
  c.authCode = GLO.AUTHCODE.clip();
  c.invoiceRef = ar::CARDMOD.CardInvoiceNo.clip();
  c.amount = Decimal(DECIMALVARIABLE);
  c.limit = Decimal(ar::CARDMOD.CardAmountLimit);
  c.test = static_cast<long>(TEST);
  c.quiet = ar::CARDMOD.CardQuietMode;
  return c;
}

// Answers are used up from the front: with false, true queued, the first call declines, the second
// approves, and later calls find the queue empty.
bool nextAnswer() {
  auto& a = CardStandIns::answers();
  if (a.empty()) return true;
  const bool yes = a.front();
  a.pop_front();
  return yes;
}

void writeRow(Long invoice, const std::string& type, const std::string& code, const Decimal& amount, Long header,
              const std::string& reference) {
  if (!db::isOpen(CSAUTHB)) OPEN(CSAUTHB);
  CLEAR(CSAB);
  CSAB.InvoiceID = invoice;
  CSAB.HeaderID = header;
  CSAB.TranType = type;
  CSAB.TranCode = code;
  CSAB.Amount = amount;
  CSAB.RefNo = 'P' + std::to_string(invoice) + "X";
  CSAB.AuthCode = "A77";
  CSAB.InvoiceNo = reference;
  CSAB.Date = TODAY();
  CSAB.Time = CLOCK();
  // Date and time are arguments of both enciphering calls, so the two fields must be filled before
  // this line.
  CSAB.CardNumber = encipherCardNumber(CSAB.Date, CSAB.Time, CardStandIns::cardNumber);
  CSAB.ExpDate = encipherCardExpiry(CSAB.Date, CSAB.Time, CardStandIns::expiryYear, CardStandIns::expiryMonth);
  ADD(CSAUTHB);
}

void cardForm() {
  CardCall c = request("UpdateCSAuthB");
  // Invoice id and reference are taken from CSAB now because writeRow clears that buffer before
  // filling it.
  c.invoice = CSAB.InvoiceID;
  c.invoiceRef = CSAB.InvoiceNo.clip();
  c.quiet = GLOBALREQUEST;
  CardStandIns::calls().push_back(c);
  TEST = 0;
  // Zero stands for a refusal and is what the early return leaves behind; the 1 is set only after
  // the row has been added.
  GLOBALRESPONSE = 0;
  if (!CardStandIns::formApproves) return;
  writeRow(c.invoice, "Credit", ar::CARDMOD.CardTranCode.clip(), c.amount, 0, c.invoiceRef);
  GLOBALRESPONSE = 1;
}

void processor() {
  CardStandIns::calls().push_back(request("ProcessCardTransaction"));
  // A decline is an empty reference. The call is logged first, so it keeps the reference the
  // caller sent.
  GLO.REFNO = nextAnswer() ? "V9001" : "";
  ReportFilter = "";
}

void receipt() {
  CardCall c = request("PrintCreditCardReceipt");
  // The receipt's invoice id arrives in DECIMALVARIABLE, so the logged amount and invoice hold the
  // same number.
  c.invoice = static_cast<Long>(Decimal(DECIMALVARIABLE).toInt64());
  CardStandIns::calls().push_back(c);
}

void cardProgram(std::string_view type, Real amount, ULong customer, std::string_view po, std::string_view invoice,
                 Real tax) {
  CardCall c;
  c.procedure = "ChargeItProProcess";
  // CardCall has no fields of its own for these arguments: the customer goes into invoice, the
  // purchase order into reference and the tax into limit.
  c.code = std::string(type);
  c.amount = Decimal::fromText(std::to_string(amount));
  c.invoice = static_cast<Long>(customer);
  c.reference = std::string(po);
  c.invoiceRef = std::string(invoice);
  c.limit = Decimal::fromText(std::to_string(tax));
  CardStandIns::calls().push_back(c);
  GLOBALRESPONSE = 1;
}

}  // namespace

CardStandIns::CardStandIns()
    : form_(abc::makeExport("UpdateCSAuthB", &cardForm)),
      send_(abc::makeExport("ProcessCardTransaction", &processor)),
      receipt_(abc::makeExport("PrintCreditCardReceipt", &receipt)),
      program_(abc::makeExport("ChargeItProProcess", &cardProgram)) {
  calls().clear();
  answers().clear();
  formApproves = true;
  crypto::createKeyFile(cardKeyFile());
  forgetCardKey();
}

CardStandIns::~CardStandIns() { forgetCardKey(); }

std::vector<CardCall>& CardStandIns::calls() {
  static std::vector<CardCall> c;
  return c;
}

std::deque<bool>& CardStandIns::answers() {
  static std::deque<bool> a;
  return a;
}

Long addAuthorisation(Long invoice, const std::string& type, const std::string& code, const Decimal& amount,
                      Long header) {
  writeRow(invoice, type, code, amount, header, std::to_string(invoice) + "-1");
  // The id is read from the CSAB buffer that writeRow has just added; for invoice 12 the reference
  // sent is 12-1.
  return CSAB.RecordID;
}

}  // namespace cardtest
