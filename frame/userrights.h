#pragma once
// The signed-in user's rights (USERFILE, the row of USERID), asked where a road begins: one
// home for the read and for the refusal every such road shows.
//
// A read of the row that fails is a failure, not an answer: it is tried once more (a
// connection the database server ended is replaced by a new one by then) and, failing again,
// holds no right, yet is never told as a missing one: the user is told the database could not
// be reached.
#include <cstdint>
#include <string_view>

#include "platform/db/rows.h"
#include "platform/suite/crvdata/sys/userfile.h"

namespace crv::ar {

// The signed-in user's row into `out` (a procedure's buffer, USR, too): Found, None when the
// user has no row, or Failed when it could not be read twice over; `out` is blank unless Found.
db::Read readOwnUser(USERFILE_Rec& out);

enum class Holding : std::uint8_t { Held, NotHeld, Unread };
// Whether the signed-in user holds the right; a user without a row holds none.
Holding userHolding(Byte USERFILE_Rec::*right);
// Held or not; a user whose row cannot be read holds none. For what a window shows or leaves
// out, where nothing is said.
bool userHolds(Byte USERFILE_Rec::*right);

// What a road that needed the user's rights says when they could not be read: the exclamation
// sound and "The company's database could not be reached ..." ("Database Not Reached").
void tellRightsUnread();

// The gate of a road: true when the user holds the right; otherwise the exclamation sound,
// "This user is not allowed to <what>." ("Access Denied") and false, or tellRightsUnread and
// false when the rights could not be read. Given the right's name as the user command knows it
// (`needs`), the refusal also says which right it takes and how an administrator grants it.
bool userMay(Byte USERFILE_Rec::*right, std::string_view what, std::string_view needs = {});

}  // namespace crv::ar
