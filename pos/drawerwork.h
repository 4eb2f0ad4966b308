#pragma once
// Cash moved into or out of a register's drawer outside a sale: the drawer window's answers
// and the drawer entry row they become.
#include <string>

#include "platform/runtime/decimal.h"
#include "platform/runtime/str.h"
#include "platform/runtime/types.h"
#include "platform/suite/crvdata/cs/csheadb.h"

namespace crv::pos {

// What the drawer window (AdjustDrawerFloat) is asked and answers.
struct DrawerModGroup {
  Byte AdjustType = 'A';   // 'A' cash added, 'R' cash removed
  Byte Confirmed = 0;      // 1: confirmed, the float already written
  Dec<15, 2> Amount;
  Str<15> Destination;     // "Transit", "Cash Vault", "Bank Deposit", "Other"
  Str<12> DestinationAccount;
  Str<30> AccountDescription;
  Str<3> ConfirmedBy;      // the second user who confirmed with a password
  bool RegisterGiven = false;  // the caller's register is in the CSBATCH buffer (maybe not saved yet)
  bool RegisterHeld = false;   // the caller's form writes the register and its drawer entries
};
inline DrawerModGroup DrawerMod;

// A drawer entry was written: the register list refreshes its lists.
inline bool DrawerEntryWritten = false;

// Runs the drawer window for the register in the CSBATCH buffer; true when confirmed. The
// window writes the register's new float, unless `held`: the caller's form then writes it,
// with the drawer entry, when it saves (the buffer's float has moved already).
bool adjustDrawer(char type, bool held = false);
// The row in `h` (its record id and register kept) becomes the drawer entry of the last
// confirmed movement, described by `text` (cut to 40 characters).
void fillDrawerEntry(CSHEADB_Rec& h, bool payIn, const std::string& text);
// The drawer entry of the last confirmed movement outside a sale, on register `registerId`
// ("Cash Added to Drawer from …", "Cash Removed from Drawer, sent to …"), added as a new row;
// joins the caller's transaction. False when the row could not be written.
bool addDrawerEntry(UShort registerId, bool payIn);
// That entry's row, not written (its record id 0).
CSHEADB_Rec drawerEntry(UShort registerId, bool payIn);
// The station has a drawer set up ("CashDrawer" other than "None").
bool drawerConfigured();

}  // namespace crv::pos
