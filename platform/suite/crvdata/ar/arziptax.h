#pragma once
// The ARZipTax table; ar.h gathers its family.
#include <string>
#include <string_view>

#include "platform/db/dictionary.h"

namespace crv {

#define ARZIPTAX_FIELDS(F, FA) \
  F(ZipCode, STRING, 10)       \
  F(TaxCode, STRING, 10)
#define ARZIPTAX_KEYS(K)               \
  K(KEYZIPCODE, "+ZipCode", "primary")
CRV_DECLARE_TABLE(ARZIPTAX, ARZ)

// Postal codes are kept in their nine-digit form: a five-digit code (or anything not a full
// "nnnnn-nnnn") is looked up and stored as its first five characters + "-0000", so whoever
// fills the table and whoever reads it agree.
inline std::string zipTaxKey(std::string_view zip) {
  while (!zip.empty() && zip.back() == ' ') zip.remove_suffix(1);
  if (zip.size() == 10) return std::string(zip);
  return std::string(zip.substr(0, 5)) + "-0000";
}

}  // namespace crv
