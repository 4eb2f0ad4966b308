#pragma once
// `GETCASE`: the capitalisation choice of an entry field, kept per user.
//
// The key is a three-character command followed by the field's key name:
//   "000ARC:CustomerName"   answers the stored choice, "DEF", "CAP" or "UPR", or blank when
//                           none is stored (each form then takes its own default);
//   "DEF…", "CAP…", "UPR…"  stores that choice for the name and answers it.
// Anything else answers blank and stores nothing. The name is taken without trailing blanks
// and without regard to case, at most 60 characters of it.
//
// Choices live in the company database (table CASEOPTION), one row per user and name, so a
// user finds them again on any machine. A choice that cannot be read answers blank, so the
// form falls back to its default; a choice that cannot be stored answers blank too.
#include <string_view>

#include "platform/runtime/str.h"

namespace crv {

Str<32> GETCASE(std::string_view key);

}  // namespace crv
