#pragma once
// A cash register as money: its float, the user who holds it for posting, its entries not yet
// posted. Who may delete or change one, when one is never deleted, and the record each of
// those leaves: one home for the register list's Delete and Change, the register form's, and
// every pick list that opens the form.
#include <string>
#include <string_view>

#include "platform/runtime/types.h"
#include "platform/suite/crvdata/cs/csbatch.h"

namespace crv::pos {

// The register is claimed by a user other than the signed-in one.
bool heldByAnother(const CSBATCH_Rec& b);

// Why register `b` can never be deleted, or "" when it can: a float in its drawer, a user who
// holds it, or anything of it not posted yet (a sale, a suspended or open sale, a drawer entry,
// a change to a drawer entry).
std::string registerDeleteRefusal(const CSBATCH_Rec& b);

// The gate of a register's Delete and Change: the register-posting right ("post-invoices"),
// refused as every road refuses a right, naming it ("This user is not allowed to <what>." and
// how an administrator grants it). `what` is
// "delete |Cash Registers" or "change |Cash Registers".
bool mayManageRegisters(std::string_view what);

// What a register record says was done: added, changed, deleted.
enum class RegisterAction : char { Added = 'I', Changed = 'U', Deleted = 'D' };

// Writes the record of a register added, changed or deleted (who, when, the register and its
// float before and after) into the drawer's record of changes, inside the caller's
// transaction. Such a record moves no money, so it is written as posted: the proof list, which
// shows what is still to post, leaves it out. False when it could not be written.
bool recordRegister(RegisterAction action, const CSBATCH_Rec& before, const CSBATCH_Rec& after);

// Deletes register `id` when the user may and the register may go: the right, the register
// read and its refusal asked again inside one transaction with the row's removal and its
// record. Asks "Are you sure ..." first and tells why not afterwards, never while the
// transaction is open. True when the register was deleted.
bool deleteRegister(UShort id);

}  // namespace crv::pos
