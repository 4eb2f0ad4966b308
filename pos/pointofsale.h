#pragma once
// The cash register's entry point: the list of registers; "Select and Proceed" (F10, a double
// click) rings up sales on the highlighted register in the sale window, one after another,
// until the cashier closes it. Each opening first clears what earlier runs left: sale lines of
// no sale, and the queued card reversals and held voice authorisations, which are sent again
// (each claimed first, so two registers opening at once never send one twice).
namespace crv::pos {

void PointOfSale();

}  // namespace crv::pos
