#pragma once
// "Receipt Type": whether a new receipt pays invoices and billings ("I") or is a
// miscellaneous receipt ("M"); the choice is left in ReceiptType, blank when the window
// closes any other way.
namespace crv::ar {

void SelectRecType();

}  // namespace crv::ar
