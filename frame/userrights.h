#pragma once
// The signed-in user's rights (USERFILE, the row of USERID), asked where a road begins: one
// home for the read and for the refusal every such road shows.
#include <string_view>

#include "platform/suite/crvdata/sys/userfile.h"

namespace crv::ar {

// Whether the signed-in user holds the right; a user whose row cannot be read holds none.
bool userHolds(Byte USERFILE_Rec::*right);

// The gate of a road: true when the user holds the right; otherwise the exclamation sound,
// "This user is not allowed to <what>." ("Access Denied") and false. Given the right's name as
// the user command knows it (`needs`), the refusal also says which right it takes and how an
// administrator grants it.
bool userMay(Byte USERFILE_Rec::*right, std::string_view what, std::string_view needs = {});

}  // namespace crv::ar
