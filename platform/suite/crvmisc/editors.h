#pragma once
// The suite's small text editors: each takes what a field holds (or an amount) and answers
// it in the suite's display form. They open no window; a form calls them when a field is
// accepted and puts the answer back.
#include <string>
#include <string_view>

#include "platform/runtime/decimal.h"
#include "platform/runtime/str.h"

namespace crv {

// `EDITCURRENCY`: an amount as currency text, or a currency picture.
//   EDITCURRENCY(amount, "Amount", "")      the amount rounded to cents with sign, "$" and
//                                           thousands separators, without padding:
//                                           "$1,234.50", "-$0.75"
//   EDITCURRENCY(0, "n$18.2", "Token")      a display picture for currency amounts built on
//   EDITCURRENCY(0, "Token", "n$18.2")      the given one: "@n$-18.2" (the same size and
//                                           places, a leading minus sign, "$")
// The mode word may stand in either text place, as the callers pass it; any text other
// than "Token" gives the amount. At most 32 characters.
Str<32> EDITCURRENCY(const Decimal& amount, std::string_view mode, std::string_view picture);
Str<32> EDITCURRENCY(double amount, std::string_view mode, std::string_view picture);

// `EDITPHONENUM`: a North American number of 10 digits becomes "(555) 123-4567", one of 7
// digits "123-4567", whatever punctuation and blanks it was typed with. Anything else (an
// extension, letters, an international number) comes back as typed, without surrounding
// blanks.
std::string EDITPHONENUM(std::string_view phone);

// `EDITZIPCODE`: "12345", "123456789" → "12345-6789", "12345 6789" → "12345-6789", a
// Canadian postal code "k1a0b1" → "K1A 0B1"; anything else as typed, without surrounding
// blanks.
std::string EDITZIPCODE(std::string_view zip);

// `EDITACCOUNTNUM`: a ledger account in the company's account format, the segment sizes
// `SYS:Segment1Digits`, `SYS:Segment2Digits`, `SYS:Segment3Digits` of the SYSTEMS row, the
// segments joined by "-". Digits typed without separators fill the segments from the left
// and the segments they do not reach are zeros ("1010" → "1010-00"); typed with separators
// ("-", ".", "/" or a blank) each later segment is filled with zeros on its left
// ("1010-1" → "1010-01"). A first segment shorter than its size, letters, more digits than
// the format holds, or a company without segment sizes leave the account as typed (without
// surrounding blanks): the look-up that follows then finds it or offers the list.
std::string EDITACCOUNTNUM(std::string_view account);
// The same with the segment sizes given (0 for a segment not used).
std::string formatAccountNumber(std::string_view account, int segment1, int segment2, int segment3);

}  // namespace crv
