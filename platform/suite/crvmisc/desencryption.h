#pragma once
// `DES_ENCRYPTION`: the suite's card-data cipher as the card procedures call it. The name
// and call shape are the suite's; underneath is the length-preserving card cipher of
// platform/components/crypto (FF1 over AES with the three key texts as the tweak), keyed
// from a key file outside the database.
//
// The key file is named by the key "CardKeyFile" of section "Quillon Corvane" of
// INIPATH "\QYSetup.ini"; without the key (or with a blank value) it is DATAPATH
// "\Company.key", the file `corvane init` creates beside the company's data. A relative
// name is taken inside the data folder. The key is read on first use and again whenever the
// setting names another file.
//
// Without a usable key file nothing is enciphered or deciphered: the answer is blanks of the
// data's length (clear card data is never handed back as if it were enciphered), the user is
// told once until a key loads, and ERRORCODE() is set (AccessDenied).
#include <string>
#include <string_view>

#include "platform/runtime/types.h"

namespace crv {

inline constexpr std::string_view CardKeySection = "Quillon Corvane";
inline constexpr std::string_view CardKeySetting = "CardKeyFile";
inline constexpr std::string_view DefaultCardKeyFile = "Company.key";

// The key file the settings name now.
std::string cardKeyFile();

// K1, K2, K3: the key texts (8 characters each: the row's date and time, the installation
// text). Direction 1 enciphers, 0 deciphers (any other value answers blanks). The answer
// has Data's length.
std::string DES_ENCRYPTION(std::string_view K1, std::string_view K2, std::string_view K3, Byte Direction,
                           std::string_view Data);

// Forgets the key read (the next call reads the key file again).
void forgetCardKey();

}  // namespace crv
