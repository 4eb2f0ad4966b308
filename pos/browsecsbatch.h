#pragma once
// The back office of the registers: the registers beside the unposted sales and drawer
// entries of the highlighted one. Tagging a register claims it for this user (CSB:InUseBy);
// the tagged registers print their proof list or go to the posting run (POSTTYPE 17) through
// the posting guard. A transaction dragged onto another register moves there (Ctrl: copied
// with its lines).
namespace crv::pos {

void BrowseCSBatch();

}  // namespace crv::pos
