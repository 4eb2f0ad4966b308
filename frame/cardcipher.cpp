/*
 * Turns a row's date, its time and the installation serial into three 8-character key texts and
 * passes them, with text padded to a fixed width, to DES_ENCRYPTION. Mode 1 enciphers and mode 0
 * deciphers, so each pair of functions must give the keys in the same order and the text at the
 * same width.
 */
#include "frame/cardcipher.h"

#include <cstdio>

#include "platform/suite/crvdata/cs.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvmisc/desencryption.h"

namespace crv::ar {

namespace {

std::string field(std::string_view v, std::size_t width) {
  std::string s(v.substr(0, width));
  s.resize(width, ' ');
  return s;
}

std::string clipped(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// "5" becomes "05", while a blank stays two blanks, so a missing month or year does not turn into
// "00".
std::string twoDigits(std::string_view v) {
  std::string s = clipped(std::string(v));
  if (s.size() == 1) s = "0" + s;
  return field(s, 2);
}

}  // namespace

std::string cardDateKey(Date d) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d/%02d/%02d", MONTH(d) % 100, DAY(d) % 100, YEAR(d) % 100);
  return buf;
}

std::string cardTimeKey(Time t) {
  // Time counts hundredths of a second from 1 at midnight: 4320001 gives 43200 seconds,
  // "12:00:00". Zero also gives "00:00:00".
  const int secs = t.value > 0 ? (t.value - 1) / 100 : 0;
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", (secs / 3600) % 100, (secs / 60) % 60, secs % 60);
  return buf;
}

std::string installationKey() {
  std::string s = clipped(GLO.SERIAL.str());
  // Also cuts a longer serial to its first 8 characters.
  s.resize(8, '#');
  return s;
}

void encipherAuthCard(std::string_view cardNumber, std::string_view expMonth, std::string_view expYear) {
  const std::string d = cardDateKey(CSAB.Date), t = cardTimeKey(CSAB.Time), s = installationKey();
  std::string clear = field(cardNumber, 16);
  CSAB.CardNumber = DES_ENCRYPTION(d, t, s, 1, clear);
  std::string expiry = twoDigits(expYear) + "...." + twoDigits(expMonth);
  CSAB.ExpDate = DES_ENCRYPTION(s, d, t, 1, expiry);
  clear.assign(clear.size(), ' ');
  expiry.assign(expiry.size(), ' ');
}

std::string authCardNumber() {
  return clipped(DES_ENCRYPTION(cardDateKey(CSAB.Date), cardTimeKey(CSAB.Time), installationKey(), 0,
                                field(CSAB.CardNumber.str(), 16)));
}

void authExpiry(std::string& month, std::string& year) {
  const std::string clear = DES_ENCRYPTION(installationKey(), cardDateKey(CSAB.Date), cardTimeKey(CSAB.Time), 0,
                                           field(CSAB.ExpDate.str(), 8));
  // Offsets 0 and 6 match the year, four dots and month that encipherAuthCard joins.
  year = clipped(clear.substr(0, 2));
  month = clipped(clear.substr(6, 2));
}

std::string giftLineStamp(Date d, Time t) { return cardDateKey(d) + cardTimeKey(t); }

std::string encipherGiftLineCard(std::string_view stamp, std::string_view cardNumber) {
  const std::string st = field(stamp, 16);
  return DES_ENCRYPTION(st.substr(0, 8), st.substr(8, 8), installationKey(), 1, field(cardNumber, 16));
}

std::string giftLineCardNumber(std::string_view record) {
  // Padding to 80 keeps substr(64, 16) from throwing on a short record.
  const std::string r = field(record, 80);
  return clipped(DES_ENCRYPTION(r.substr(0, 8), r.substr(8, 8), installationKey(), 0, r.substr(64, 16)));
}

}  // namespace crv::ar
