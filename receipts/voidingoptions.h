#pragma once
// The voiding options asked before a void run, and the receipt batch pick.
//
// `GetBatchNumber2` (invoice voids, invoice batches) and `GetReceiptBatchNumber` (receipt
// voids, receipt batches) are one window, "Voiding Options": the reason (GLTRANSDESC, kept
// from one run to the next), whether an unposted copy goes into a batch, and which batch.
// What they answer stays in the values below for the hand-off to read.
//
// `SelectRBatch`: "Select a Receipt Batch", the receipt batches with their number of unposted
// receipts; with SelectRecord it answers RequestCompleted with the chosen batch in the
// ARBATCHR buffer.
#include "platform/runtime/types.h"

namespace crv::ar {

// Set to 1 only by "Proceed"; the hand-off clears it before asking.
inline Byte VoidProceed = 0;
// The check box for an unposted copy; never reset by the windows.
inline Byte VoidCopyToBatch = 0;
// The batch that receives the copy, shared by both windows.
inline Long VoidBatchNumber = 0;

void GetBatchNumber2();
void GetReceiptBatchNumber();
void SelectRBatch();

}  // namespace crv::ar
