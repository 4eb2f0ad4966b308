#pragma once
// "Update the ARBatch File": one receipt batch — number, owner, description, access for other
// users, default cash account, repetitive insert. A form over ARBATCHR (GLOBALREQUEST Insert,
// Change, Delete or View; the batch in the buffer but for Insert). Another user's protected
// batch opens locked until the system password is given. A changed number takes the batch's
// unposted receipts with it, in the same transaction as the batch's own save.
namespace crv::ar {

void UpdateARBatchR();

}  // namespace crv::ar
