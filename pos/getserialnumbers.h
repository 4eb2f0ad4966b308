#pragma once
// The serial numbers of a sale line (the line in the CSDETB buffer): the cashier tags as many
// units of the item at the line's location and bin as the line sells; OK marks them sold on
// the line (and frees those untagged) in one transaction and leaves their numbers, one
// "Serial #: " line each, in SerialNumberText.
namespace crv::pos {

void GetSerialNumbers();

}  // namespace crv::pos
