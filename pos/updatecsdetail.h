#pragma once
// The sale line form: an item line (item, code, description, quantity, unit price, discount,
// taxable) or a text line, over the CSDETB buffer, for the sale in the CSHEADB buffer. A new
// line takes the item of PendingItemID; a saved stock line of a serialised item asks its
// serial numbers; an item's note comes back in PendingLineNote for the sale window.
namespace crv::pos {

void UpdateCSDetail();

}  // namespace crv::pos
