#pragma once
// The invoice batch form "Update the ARBatch File": a batch's settings, its owner's access
// option (a restricted batch of another user is unlocked only by the system password) and
// its number, whose change carries the batch's invoices along in the same transaction.
namespace crv::ar {

void UpdateARBatch();

}  // namespace crv::ar
