#pragma once
// A company for the card procedures' tests: crv::TestCompany with the company's card data
// key in place, an installation serial, and the card request blank before and after.
//
// `Processor` stands in for the first card processor while a test runs: it approves or
// declines as told and notes what it was sent.
#include <string>

#include "platform/abc/exports.h"
#include "platform/runtime/decimal.h"
#include "platform/runtime/types.h"
#include "platform/suite/testing/company.h"

namespace cardtest {

// What the stand-in processor was handed, and what it answers.
struct ProcessorLog {
  int calls = 0;
  std::string kind, code, number, expMonth, expYear, swipe, refIn, invoiceNo;
  crv::Decimal amount;
  // The answer: approved with these results, or declined (REFNO blank).
  bool approve = true;
  std::string refNo = "REF0001", authCode = "AUTH42", avs = "Y", cvv = "M", memo = "APPROVED",
              acq = "ACQ-77";
  crv::Decimal partialAmount;  // an approved NoNSFSale: the amount approved (0: all)
};
ProcessorLog& processorLog();
void standInProcessor();

class CardCompany {
 public:
  CardCompany();
  ~CardCompany();
  CardCompany(const CardCompany&) = delete;
  CardCompany& operator=(const CardCompany&) = delete;

  crv::TestCompany company{"cards"};

  // Rows of CSAUTHB.
  std::int64_t authRows() const { return company.count("CSAUTHB"); }
  // The CSAUTHB row with this record id into the buffer; false when gone.
  static bool readAuth(crv::Long recordId);
};

}  // namespace cardtest
