#pragma once
// The card request: what every procedure that charges, refunds, reverses or queries a card
// hands the card procedures, and what it reads back. Card procedures take no parameters; the
// caller fills these fields (with ReportFilter, DECIMALVARIABLE and the GLO card fields of
// the data library), calls the procedure by name, and tests GLO.REFNO: blank means not
// approved, on every path.
//
// Process-wide and unguarded like every module field: one card call runs at a time in a
// process. Load and unload empty them. Clear card data (swipe text, entered number, security
// code) is wiped by the card procedures after each call and never logged.
//
// The procedures behind the request, called through the procedure table:
//   "ProcessCardTransaction"   the first processor (SYS.CreditCardSystem 1)
//   "ProcessCardTransaction2"  the second processor (SYS.CreditCardSystem 2)
//   "ProcessGiftCard"          the gift card window
//   "UpdateCSAuthB"            the card payment form: takes the card, sends through the first
//                              processor, writes the CSAUTHB row of an approved payment
//   "PrintCreditCardReceipt"   the card receipt of the CSAUTHB row in the buffer
//   "ChargeItProProcess"       the card program run of invoice entry (second processor)
#include "platform/runtime/decimal.h"
#include "platform/runtime/str.h"
#include "platform/runtime/types.h"

namespace crv::ar {

struct CardModGroup {
  // The request.
  Str<20> CardTranCode;   // "Sale", "Return", "VoidSale", "VoidReturn", "VoiceAuth", ...; after
                          // the call, the code actually sent
  Str<16> CardInvoiceNo;  // invoice, receipt or sale number sent with the transaction
  Str<200> CardSwipe;     // raw stripe text of a swiped card; blank: keyed
  Str<2> CardExpMonth;
  Str<2> CardExpYear;
  Byte CardQuietMode = 0;   // 1: no reversal, decline, duplicate or error messages
  Byte CardNoticeKind = 0;  // the first processor's notice: 1 approval, 0 decline
  Byte CardAutoRetry = 0;   // 1 while queued reversals are sent again
  UShort FailedReversals = 0;

  // The card payment form's entries.
  Str<200> CardNumber;  // typed number, or the raw swipe until parsed
  Str<20> FirstName;
  Str<20> LastName;
  Str<2> ExpirationMonth;
  Str<2> ExpirationYear;
  Str<5> SecurityCode;
  Str<200> CardSwipeCopy;
  Byte CardSwipeKind = 0;       // 0 none; 1 track one, 2 track two waiting in CardNumber
  Dec<15, 2> CardAmountLimit;   // the most the form may charge; negative for a refund

  // The open register's reference for its next card transaction (registerCardReference of
  // platform/suite/crvmisc/cardkeys.h); blank outside the register.
  Str<16> RegisterCardRef;
};
inline CardModGroup CARDMOD;

}  // namespace crv::ar
