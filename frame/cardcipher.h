#pragma once
// Where card data is kept enciphered, and with which key texts: the card number and expiry
// of a card authorisation row (CSAUTHB) and the card number inside a gift-card sale line's
// transaction record (CSDB.Text). All go through the suite's DES_ENCRYPTION (a
// length-preserving cipher keyed from the company's key file); the key texts are built here
// at run time and never stored:
//   D  the row's date as "mm/dd/yy"        T  the row's time as "hh:mm:ss"
//   S  the installation serial GLO.SERIAL, clipped, filled out with '#' to 8 characters
//
//   CSAB.CardNumber (16)   K1 D, K2 T, K3 S
//   CSAB.ExpDate (8)       K1 S, K2 D, K3 T    clear text: year, "....", month ("27....05")
//   gift line's number     K1 = the record's positions 1-8, K2 = 9-16 (its date and time
//                          stamp), K3 S; held at positions 65-80 of CSDB.Text
//
// A row reads back as long as its date, time and the installation serial are unchanged.
// Without a usable key file nothing is enciphered: the fields come back blank (the user has
// been told once), never as clear text.
#include <string>
#include <string_view>

#include "platform/runtime/datetime.h"

namespace crv::ar {

std::string cardDateKey(Date d);
std::string cardTimeKey(Time t);
std::string installationKey();

// Enciphers a card number (first 16 characters) and an expiry into the CSAB buffer, keyed
// by CSAB.Date and CSAB.Time, which the caller fills first.
void encipherAuthCard(std::string_view cardNumber, std::string_view expMonth, std::string_view expYear);
// The CSAB buffer's card number, deciphered and clipped.
std::string authCardNumber();
// The CSAB buffer's expiry, deciphered: two-digit month and year (blank when unreadable).
void authExpiry(std::string& month, std::string& year);

// A gift-card line's stamp: the date and time of the transaction, 16 characters.
std::string giftLineStamp(Date d, Time t);
// The card number as the line keeps it (16 characters) under the record's stamp.
std::string encipherGiftLineCard(std::string_view stamp, std::string_view cardNumber);
// The card number of a gift-card line's transaction record (CSDB.Text), clipped.
std::string giftLineCardNumber(std::string_view record);

}  // namespace crv::ar
