#pragma once
// "Select a GLTransaction Batch": the ledger transaction batches with the number of groups
// filed under each. As a look-up (SelectRecord) "&Select" leaves the chosen row in the
// GLBATCH buffer with RequestCompleted; "Close" answers RequestCancelled.
namespace crv::ar {

void SelectGLBatch();

}  // namespace crv::ar
