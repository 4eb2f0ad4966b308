/*
 * Gives the receipt reports their shared helpers: the output path for a PDF, the test for CARD or
 * CASH in place of a check number, whatever its letter case, and the lookup of a receipt's card
 * payment.
 */
#include "receipts/printing/receiptfiles.h"

#include "frame/userfiles.h"

#include "platform/db/rows.h"
#include "platform/runtime/files.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/cs/csauthb.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvmisc/cardkeys.h"

namespace crv::ar::receiptprint {

std::string userPdfFile(std::string_view name) {
  return userOutputFile(name);
}

bool isCard(std::string_view check) { return UPPER(CLIP(check)) == "CARD"; }
bool isCash(std::string_view check) { return UPPER(CLIP(check)) == "CASH"; }

// When no payment is found, found keeps its default and the caller must test it before using
// lastFour.
CardPayment cardPaymentOf(Long receipt) {
  CardPayment out;
  CSAUTHB_Rec a;
  const db::Read r = db::first(
      a, &CSAUTHB_Rec::KEYRECEIPTID, [&](CSAUTHB_Rec& k) { k.ReceiptID = receipt; },
      [&](const CSAUTHB_Rec& x) { return x.ReceiptID == receipt; });
  if (!r) return out;
  out.found = true;
  const std::string number = CLIP(decipherCardNumber(a.Date, a.Time, a.CardNumber.view()));
  // A number of four characters or fewer is taken whole, since size() - 4 would wrap around below
  // zero.
  out.lastFour = number.size() > 4 ? number.substr(number.size() - 4) : number;
  out.authCode = a.AuthCode.clip();
  return out;
}

}  // namespace crv::ar::receiptprint
