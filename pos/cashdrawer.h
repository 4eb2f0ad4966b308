#pragma once
// The cash in a register's drawer (the register in the CSBATCH buffer).
//
// AdjustDrawerFloat: cash added ('A') or removed ('R', DrawerMod.AdjustType), counted by
// denomination or typed, with its source or destination; a second user confirms it with
// their password (required, never the cashier, three wrong passwords end the window). On
// confirmation the register's float changes at once and DrawerMod.Confirmed is 1; the caller
// writes the drawer entry.
//
// ViewCashDrawer: the drawer's summary from the register's unposted rows (the open sale,
// CurrentSaleID, and suspended sales left out): sales by tender, cash in and out, the float
// and what the drawer should hold.
namespace crv::pos {

void AdjustDrawerFloat();
void ViewCashDrawer();

}  // namespace crv::pos
