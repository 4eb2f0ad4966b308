#pragma once
// The two cash-sale listings, one story with two sources:
//
// PrintCSProofList: the registers tagged in the register list (TAGQUE) before they post: every
// unposted, unsuspended sale with its lines and serial numbers and every drawer entry, register
// by register, each register with its totals and current float.
//
// PrintCSHistoryListing: the posted sales and drawer entries that pass the limits of the
// "POS History Listing" format whose id is in ReportFilter, with the limits in the footer;
// every row it lists is marked as listed (CSH:HistoryPrinted).
//
// Both end with grand totals when more than one register prints. "Total Sales" sums the
// sales' totals, "Cash Sales" the cash that stayed in the drawer (cash less change, checks),
// "Cash In/Out" the drawer entries.
namespace crv::pos {

void PrintCSProofList();
void PrintCSHistoryListing();

}  // namespace crv::pos
