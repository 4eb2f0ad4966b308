/*
 * Stamps a gift-card sale line, enciphers the card number under that stamp and reads the number
 * back out of the stored record.
 */
#include "platform/suite/crvmisc/giftlinekeys.h"

#include "platform/suite/crvmisc/cardkeys.h"
#include "platform/suite/crvmisc/desencryption.h"

namespace crv {

namespace {

std::string padded(std::string_view v, std::size_t width) {
  std::string s(v.substr(0, width));
  s.resize(width, ' ');
  return s;
}

}  // namespace

std::string giftLineStamp(Date d, Time t) { return cardKeyDate(d) + cardKeyTime(t); }

std::string encipherGiftLineCard(std::string_view stamp, std::string_view cardNumber) {
  const std::string st = padded(stamp, 16);
  std::string clear = padded(cardNumber, 16);
  std::string out = DES_ENCRYPTION(st.substr(0, 8), st.substr(8, 8), cardKeySerial(), 1, clear);
  wipeCardText(clear);
  return out;
}

std::string giftLineCardNumber(std::string_view record) {
  // A record shorter than 80 characters is filled up with blanks, so the cuts at offsets 0, 8 and
  // 64 stay inside the string.
  const std::string r = padded(record, 80);
  std::string n = DES_ENCRYPTION(r.substr(0, 8), r.substr(8, 8), cardKeySerial(), 0, r.substr(64, 16));
  while (!n.empty() && n.back() == ' ') n.pop_back();
  return n;
}

}  // namespace crv
