#pragma once
// The key texts of a stored card row for DES_ENCRYPTION, built at run time and never stored:
//   D  the row's date, mm/dd/yy (8 characters)
//   T  the row's time, hh:mm:ss (8 characters)
//   S  the installation serial (GLO.SERIAL), clipped, filled out with '#', cut to 8
// A CSAUTHB card number is keyed (D, T, S), its expiry (S, D, T); the card number kept in a
// gift-card sale line's text is keyed with the line's own stamp (its first 8 and next 8
// characters) and S. Every reader and writer of card rows builds the keys here, so a row
// stays readable whoever wrote it.
#include <algorithm>
#include <string>
#include <string_view>

#include "platform/runtime/datetime.h"
#include "platform/runtime/picture.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvmisc/desencryption.h"

namespace crv {

inline std::string cardKeyText(std::string text) {
  text.resize(8, ' ');
  return text;
}
inline std::string cardSerialKey() {
  std::string s = GLO.SERIAL.clip();
  s.resize(8, '#');
  return s;
}
inline std::string cardDateKey(Date d) { return cardKeyText(FORMAT(static_cast<long>(d.value), "@d01")); }
inline std::string cardTimeKey(Time t) { return cardKeyText(FORMAT(static_cast<long>(t.value), "@t04")); }

// Blank data stays blank: there is nothing to encipher or decipher.
inline bool cardDataBlank(std::string_view data) { return data.find_first_not_of(' ') == std::string_view::npos; }

// Direction 1 enciphers, 0 deciphers.
inline std::string cardNumberCipher(Date d, Time t, Byte direction, std::string_view number) {
  if (cardDataBlank(number)) return std::string(number);
  return DES_ENCRYPTION(cardDateKey(d), cardTimeKey(t), cardSerialKey(), direction, number);
}
inline std::string cardExpiryCipher(Date d, Time t, Byte direction, std::string_view expiry) {
  if (cardDataBlank(expiry)) return std::string(expiry);
  return DES_ENCRYPTION(cardSerialKey(), cardDateKey(d), cardTimeKey(t), direction, expiry);
}
// The stamp of a gift-card line's text: its first 16 characters (date text, time text).
inline std::string cardLineNumberCipher(std::string_view stamp, Byte direction, std::string_view number) {
  if (cardDataBlank(number)) return std::string(number);
  std::string padded(stamp.substr(0, std::min<std::size_t>(16, stamp.size())));
  padded.resize(16, ' ');
  return DES_ENCRYPTION(padded.substr(0, 8), padded.substr(8, 8), cardSerialKey(), direction, number);
}

}  // namespace crv
