#pragma once
// The From check of "Send an Email Message": the sender's address as the window reads it out
// of the From text, and whether it looks like an address. The check reads the text once, a
// character at a time, so a long mistyped address is answered as fast as a short one.
#include <string>
#include <string_view>

namespace crv::cm {

// The From text's address: what stands between its first "<" and its last character when
// the text holds a ">", else the whole text; at most 100 characters, trailing blanks dropped.
std::string fromAddress(std::string_view from);

// Whether the address, upper-cased, has the form the window accepts: letters, digits, "-",
// "." and "_" before a single "@"; after it one or more runs of those characters each
// followed by any one character; then two to four letters at the end.
bool plausibleFrom(std::string_view address);

}  // namespace crv::cm
