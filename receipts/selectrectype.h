#pragma once
// "Receipt Type": whether a new receipt pays invoices and billings ("I") or is a
// miscellaneous receipt ("M"); the choice is left in ReceiptType, blank when the window
// closes any other way.
namespace crv::receipts {

void SelectRecType();

}  // namespace crv::receipts
