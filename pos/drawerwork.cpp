/*
 * Runs the drawer window and turns the answers it leaves in the shared DrawerMod into a CSHEADB
 * row. adjustDrawer has to come first, because the row builders read the amount, the party and the
 * confirming user from there. addDrawerEntry builds its row through drawerEntry and
 * fillDrawerEntry, stores it, and raises DrawerEntryWritten only after the add has succeeded.
 */
#include "pos/drawerwork.h"

#include "platform/abc/exports.h"
#include "platform/db/rows.h"
#include "platform/runtime/datetime.h"
#include "platform/suite/crvdata/cs/csheadb.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvmisc/setupfile.h"

namespace crv::pos {

bool adjustDrawer(char type, bool held) {
  DrawerMod.AdjustType = static_cast<Byte>(type);
  DrawerMod.Confirmed = 0;
  DrawerMod.RegisterGiven = true;
  DrawerMod.RegisterHeld = held;
  abc::callProcedure("AdjustDrawerFloat");
  DrawerMod.RegisterGiven = false;
  DrawerMod.RegisterHeld = false;
  return DrawerMod.Confirmed == 1;
}

void fillDrawerEntry(CSHEADB_Rec& h, bool payIn, const std::string& text) {
  // Both values are taken out before CLEAR wipes the row, then put back, so a caller can refill a
  // row that already has its id.
  const Long id = h.RecordID;
  const ULong batch = h.BatchID;
  CLEAR(h);
  h.RecordID = id;
  h.BatchID = batch;
  h.SoldBy = USERID.clip();
  h.BillToLine1 = text.substr(0, 40);
  // The sign carries the direction: an amount of 50.00 is stored as 50.00 when paid in and as
  // -50.00 when removed.
  const Decimal amount = payIn ? Decimal(DrawerMod.Amount) : -Decimal(DrawerMod.Amount);
  h.Total = amount;
  h.DrawerAmount = amount;
  h.Date = TODAY();
  h.Time = CLOCK();
  h.TransitUserID = DrawerMod.ConfirmedBy;
  h.DrawerParty = DrawerMod.Destination;
  h.DrawerAccount = DrawerMod.DestinationAccount;
}

CSHEADB_Rec drawerEntry(UShort registerId, bool payIn) {
  const bool other = DrawerMod.Destination.clip() == "Other";
  const std::string text =
      payIn ? (other ? "Cash Added to Drawer from Account " + DrawerMod.DestinationAccount.str()
                     : "Cash Added to Drawer from " + DrawerMod.Destination.str())
            : (other ? "Cash Removed from Drawer, sent to Account " + DrawerMod.DestinationAccount.str()
                     : "Cash Removed from Drawer, sent to " + DrawerMod.Destination.str());
  CSHEADB_Rec h;
  CLEAR(h);
  h.BatchID = registerId;
  fillDrawerEntry(h, payIn, text);
  h.RecordID = 0;
  return h;
}

bool addDrawerEntry(UShort registerId, bool payIn) {
  CSHEADB_Rec h = drawerEntry(registerId, payIn);
  if (!db::add(h)) return false;
  DrawerEntryWritten = true;
  return true;
}

bool drawerConfigured() {
  // Only these two exact texts count; an empty setting gives false.
  const std::string s = suiteSetting("CashDrawer");
  return s == "M-S Cash Drawer USB" || s == "ESC/POS Receipt Printer";
}

}  // namespace crv::pos
