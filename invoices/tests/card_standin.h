#pragma once
// The card procedures belong to the card folder; these stand-ins take their place for a
// test's length and behave as the processor and the card form would: the card form writes
// the authorisation row of an approved card (number and expiry enciphered), the processor
// approves or declines as the test says, and each records what its caller handed it.
#include <deque>
#include <string>
#include <vector>

#include "platform/abc/exports.h"
#include "platform/runtime/decimal.h"
#include "platform/runtime/types.h"

namespace cardtest {

// What a caller handed a card procedure.
struct CardCall {
  std::string procedure;
  std::string kind;       // ReportFilter
  std::string code;       // the transaction code
  std::string number;     // the clear card number the processor got
  std::string expMonth, expYear;
  std::string reference;  // the sale's reference (GLO.REFNO on a reversal)
  std::string authCode;
  std::string invoiceRef; // the invoice reference sent
  crv::Decimal amount;
  crv::Decimal limit;
  long test = 0;
  int quiet = 0;
  crv::Long invoice = 0;  // the CSAUTHB buffer's invoice id (card form), or the receipt's id
};

class CardStandIns {
 public:
  CardStandIns();
  ~CardStandIns();
  static std::vector<CardCall>& calls();
  // The processor's answers in turn; an empty queue approves.
  static std::deque<bool>& answers();
  // The card the card form takes.
  static inline std::string cardNumber = "4111111111111111";
  static inline std::string expiryYear = "26";
  static inline std::string expiryMonth = "07";
  static inline bool formApproves = true;

 private:
  crv::abc::StandInProcedure form_;
  crv::abc::StandInProcedure send_;
  crv::abc::StandInProcedure receipt_;
  crv::abc::StandInProcedure program_;
};

// An authorisation row of invoice `invoice` as the card form writes it; answers its id.
crv::Long addAuthorisation(crv::Long invoice, const std::string& type, const std::string& code,
                           const crv::Decimal& amount, crv::Long header = 0);

}  // namespace cardtest
