/*
 * Builds the key texts of a card row from its date, its time and the installation serial, and
 * passes the card number and expiry through DES_ENCRYPTION with them. Both directions must use the
 * same stamp, serial, padding and key order, or a row no longer reads back. Small helpers shape
 * the masked number, the register reference and the wiping of clear text.
 */
#include "platform/suite/crvmisc/cardkeys.h"

#include <algorithm>

#include "platform/runtime/errors.h"
#include "platform/runtime/picture.h"
#include "platform/runtime/str.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvmisc/desencryption.h"

namespace crv {

namespace {

std::string clipped(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return std::string(s);
}

std::string twoDigits(std::string_view part) {
  // Cuts from the right and fills from the left: " 5" gives "05", but "2027" gives "20", so a year
  // must come in as two digits.
  std::string p = clipped(part);
  while (!p.empty() && p.front() == ' ') p.erase(p.begin());
  if (p.size() > 2) p = p.substr(0, 2);
  while (p.size() < 2) p.insert(p.begin(), '0');
  return p;
}

}  // namespace

std::string cardKeyDate(Date d) { return FORMAT(static_cast<long>(d.value), "@d01"); }
std::string cardKeyTime(Time t) { return FORMAT(static_cast<long>(t.value), "@t04"); }

std::string cardKeySerial() {
  std::string s = clipped(GLO.SERIAL.clip());
  s.resize(8, '.');
  return s;
}

std::string cardExpiryText(std::string_view year, std::string_view month) {
  return twoDigits(year) + "...." + twoDigits(month);
}

std::string encipherCardNumber(Date d, Time t, std::string_view number) {
  std::string clear(number.substr(0, std::min<std::size_t>(number.size(), 16)));
  // The cipher keeps the length of its data, so filling to 16 here makes each stored number 16
  // characters long.
  clear.resize(16, ' ');
  std::string out = DES_ENCRYPTION(cardKeyDate(d), cardKeyTime(t), cardKeySerial(), 1, clear);
  wipeCardText(clear);
  return out;
}

std::string decipherCardNumber(Date d, Time t, std::string_view stored) {
  std::string s(stored);
  s.resize(16, ' ');
  return clipped(DES_ENCRYPTION(cardKeyDate(d), cardKeyTime(t), cardKeySerial(), 0, s));
}

std::string encipherCardExpiry(Date d, Time t, std::string_view year, std::string_view month) {
  return DES_ENCRYPTION(cardKeySerial(), cardKeyDate(d), cardKeyTime(t), 1, cardExpiryText(year, month));
}

CardExpiry decipherCardExpiry(Date d, Time t, std::string_view stored) {
  std::string s(stored);
  s.resize(8, ' ');
  const std::string clear = DES_ENCRYPTION(cardKeySerial(), cardKeyDate(d), cardKeyTime(t), 0, s);
  // Matches the layout of cardExpiryText: "27....05" has the year at 0 and the month at 6.
  return {clear.substr(0, 2), clear.substr(6, 2)};
}

// Enciphers a dummy text: DES_ENCRYPTION clears the error on success and sets it when the key
// cannot be read.
bool cardKeyUsable() {
  (void)DES_ENCRYPTION("00/00/00", "00:00:00", cardKeySerial(), 1, "0000000000000000");
  return ERRORCODE() == 0;
}

std::string maskedCardNumber(std::string_view clear) {
  const std::string c = clipped(clear);
  return "  XXXX" + (c.size() > 4 ? c.substr(c.size() - 4) : c);
}

std::string registerCardReference(unsigned long sequence, unsigned batchId) {
  std::string n = std::to_string(sequence + 1);
  if (n.size() < 10) n.insert(0, 10 - n.size(), ' ');
  // Only the last two digits count, so 107 prints as "07".
  std::string b = std::to_string(batchId % 100);
  if (b.size() < 2) b.insert(0, 1, '0');
  return n + b;
}

void wipeCardText(std::string& s) {
  // Writing through volatile keeps the compiler from dropping stores to a text that is about to be
  // cleared.
  volatile char* p = s.data();
  for (std::size_t i = 0; i < s.size(); ++i) p[i] = ' ';
  s.clear();
}

}  // namespace crv
