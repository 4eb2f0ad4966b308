#pragma once
// The cash sale history listing's saved formats ("POS History Listing" rows of ARLIMITS) on
// the module's shared format list and form: customers, cash sales, invoice numbers, sale
// dates, items, registers and users; Print runs PrintCSHistoryListing.
namespace crv::pos {

void BrowseCSHistoryLimits();
void UpdateCSHistoryLimits();

}  // namespace crv::pos
