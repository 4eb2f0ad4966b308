#pragma once
// The merge fields of e-mail texts and letters replaced in the text: how a field is written
// and what its value may do to the text around it. Where the values come from (the
// addressee's row, the user) is the caller's lookup (contacts/messages.h).
#include <functional>
#include <string>
#include <string_view>

namespace crv::cm {

// The value of the field `name`; false when no field of that name is known.
using MergeLookup = std::function<bool(std::string_view name, std::string& value)>;

// An e-mail text with each "{Name}" whose value is known and not blank replaced by it
// (HTML-escaped when `html`); the rest as written, trailing blanks gone, at most 16384 bytes.
std::string mergeEmailText(std::string_view text, const MergeLookup& lookup, bool html);

// A letter's RTF with each known field "\{Name\}" (a typed brace as the editor stores it)
// replaced by its value escaped for RTF; a blank value goes with the blanks before it. The
// RTF's own groups are never opened or closed by a value.
std::string mergeLetterText(std::string_view text, const MergeLookup& lookup);

}  // namespace crv::cm
