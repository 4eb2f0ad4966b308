/*
 * Gives the card tests a blank card request and a processor that answers as told. A test sets the
 * answer in the shared log, runs a card procedure, and then reads from the same log what the
 * processor was handed. Building a CardCompany resets that log, so the answer must be set after
 * it.
 */
#include "cards/tests/card_company.h"

#include "frame/cardrequest.h"
#include "platform/components/crypto/keys.h"
#include "platform/db/file.h"
#include "platform/suite/crvdata/cs/csauthb.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvmisc/desencryption.h"

namespace cardtest {

using namespace crv;

namespace {

void blankRequest() {
  ar::CARDMOD = ar::CardModGroup{};
  GLO.CARDNUMBER = "";
  GLO.REFNO = "";
  GLO.AUTHCODE = "";
  GLO.AVSRESULT = "";
  GLO.CVVRESULT = "";
  GLO.MEMO = "";
  GLO.AcqRefData = "";
  ReportFilter = "";
  DECIMALVARIABLE = 0;
  TEST = 0;
  processorLog() = ProcessorLog{};
}

}  // namespace

ProcessorLog& processorLog() {
  static ProcessorLog log;
  return log;
}

void standInProcessor() {
  ProcessorLog& log = processorLog();
  ++log.calls;
  // The request is noted before any answer is written, because REFNO carries one reference in and
  // another one out.
  log.kind = ReportFilter.clip();
  log.code = ar::CARDMOD.CardTranCode.clip();
  log.number = GLO.CARDNUMBER.clip();
  log.expMonth = ar::CARDMOD.CardExpMonth.clip();
  log.expYear = ar::CARDMOD.CardExpYear.clip();
  log.swipe = ar::CARDMOD.CardSwipe.clip();
  log.refIn = GLO.REFNO.clip();
  log.invoiceNo = ar::CARDMOD.CardInvoiceNo.clip();
  log.amount = DECIMALVARIABLE;
  ReportFilter = "";
  if (!log.approve) {
    // A decline blanks the reference and the code; the other results keep what they held.
    GLO.REFNO = "";
    GLO.AUTHCODE = "";
    return;
  }
  GLO.REFNO = log.refNo;
  GLO.AUTHCODE = log.authCode;
  GLO.AVSRESULT = log.avs;
  GLO.CVVRESULT = log.cvv;
  GLO.MEMO = log.memo;
  GLO.AcqRefData = log.acq;
  // A partial approval is told through the CSAUTHB buffer: partialAmount 30 on a sale of 100
  // leaves 30 in CSAB.Amount, while 0 leaves the buffer untouched.
  if (log.code == "NoNSFSale" && log.partialAmount) {
    CSAB.Amount = log.partialAmount;
    CSAB.CardType = "PrePaid";
  }
  if (log.afterAnswer) log.afterAnswer();
}

CardCompany::CardCompany() {
  forgetCardKey();
  crypto::createKeyFile(company.file("Company.key"));
  GLO.SERIAL = "SER01";
  blankRequest();
}

CardCompany::~CardCompany() {
  blankRequest();
  GLO.SERIAL = "";
  forgetCardKey();
}

bool CardCompany::readAuth(Long recordId) {
  // A table that was closed is closed again afterwards, so the caller finds it as it left it.
  const bool wasOpen = db::isOpen(CSAUTHB);
  if (!wasOpen) OPEN(CSAUTHB);
  CSAB.RecordID = recordId;
  const bool found = GET(CSAUTHB, CSAB.KEYRECORDID);
  if (!wasOpen) CLOSE(CSAUTHB);
  return found;
}

}  // namespace cardtest
