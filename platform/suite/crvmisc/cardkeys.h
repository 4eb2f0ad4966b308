#pragma once
// The key texts and the enciphering of the card data a CSAUTHB row keeps, in one place for
// every writer and reader of the row (the card payment form, reversals, re-sends, receipts):
//   card number (16)  DES_ENCRYPTION(D, T, S, …)
//   expiry (8)        DES_ENCRYPTION(S, D, T, …), clear text "yy....mm"
// D is the row's date as mm/dd/yy, T its time as hh:mm:ss (both zero-filled), S the
// installation serial GLO:SERIAL, clipped, filled out with "." and cut to 8 characters.
// The texts are built when needed and never stored.
#include <string>
#include <string_view>

#include "platform/runtime/datetime.h"

namespace crv {

std::string cardKeyDate(Date d);
std::string cardKeyTime(Time t);
std::string cardKeySerial();

// The clear expiry text of a two-digit year and month ("27", "05" → "27....05"); each part
// zero-filled on the left.
std::string cardExpiryText(std::string_view year, std::string_view month);

// Enciphered card number (16 characters; a longer entry is cut to 16 first) and expiry
// (8) of a row stamped `d`, `t`; deciphered back with the same stamp.
std::string encipherCardNumber(Date d, Time t, std::string_view number);
std::string decipherCardNumber(Date d, Time t, std::string_view stored);
std::string encipherCardExpiry(Date d, Time t, std::string_view year, std::string_view month);
// The year and month of a stored expiry.
struct CardExpiry {
  std::string year, month;
};
CardExpiry decipherCardExpiry(Date d, Time t, std::string_view stored);

// The card data key can be used now (false: the user has been told, once, why not). Card
// data is taken only while it can be kept.
bool cardKeyUsable();

// "  XXXX" and the last four characters of a clear card number: all a person is shown.
std::string maskedCardNumber(std::string_view clear);

// How a stored card payment was entered, as receipts print it: "Swiped" when its card type
// holds the brand the reader gave (`cardType`: CSAB:CardType), "Hand" when it was keyed.
inline std::string cardEntryText(std::string_view cardType) {
  return cardType.find_first_not_of(' ') == std::string_view::npos ? "Hand" : "Swiped";
}

// A register's card reference: `sequence` + 1 in 10 characters, right-aligned, then the
// register number in 2 digits with a leading zero (register 7, sequence 41: "        4207").
std::string registerCardReference(unsigned long sequence, unsigned batchId);

// Overwrites a text so no copy of clear card data lingers in memory.
void wipeCardText(std::string& s);

}  // namespace crv
