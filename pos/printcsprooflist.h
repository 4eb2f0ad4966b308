#pragma once
// The proof list of the registers tagged in the register list (TAGQUE): every unposted,
// unsuspended sale with its lines and serial numbers and every drawer entry, register by
// register, each register with its totals and current float, and grand totals when more than
// one register prints.
namespace crv::pos {

void PrintCSProofList();

}  // namespace crv::pos
