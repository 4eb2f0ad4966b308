#pragma once
// What the receipt prints share beyond the company block: where a print's PDF goes and how a
// receipt's payment line reads.
#include <string>
#include <string_view>

#include "platform/runtime/types.h"

namespace crv::ar::receiptprint {

// Where a print's PDF goes: the user's own folder of the data folder ("<data>/<user>/<name>"),
// so two users never overwrite or e-mail each other's file.
std::string userPdfFile(std::string_view name);

// The payment line of a receipt from its check number: "CARD" (any case) looks up the
// receipt's card payment (`card` answers the line from the deciphered number, or "" when
// there is none), "CASH" (any case) is cash, anything else a check.
bool isCard(std::string_view check);
bool isCash(std::string_view check);

// The card payment of a receipt (CSAUTHB by receipt id): the last four digits of the
// deciphered number and the authorisation code; found false when there is none.
struct CardPayment {
  bool found = false;
  std::string lastFour, authCode;
};
CardPayment cardPaymentOf(Long receipt);

}  // namespace crv::ar::receiptprint
