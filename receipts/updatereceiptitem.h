#pragma once
// "Reconcile Invoice": how much of the receipt goes to one open invoice, the discount (or the
// retention of a job billing receipt) taken and whether the rest is written off. It works on
// the current row of the receipt form's open-invoice list (the OpenInvoiceQueue buffer),
// which its caller loads before and stores after; it reads ARINV, JCHEADER and ARDETAIL and
// writes no table.
//
// In: the row in the buffer, AmountNotYetReconciled, RetentionMode (1: job billing receipt),
// NoWriteOff (1: no write-off offered), ItemChanged 0. Out: ItemChanged 1 when "&Next
// Invoice" or "&Finished" closed it with a changed row; ReconcileStop 0 only after "&Next
// Invoice".
#include "platform/runtime/decimal.h"
#include "platform/runtime/types.h"

namespace crv::ar {

inline Decimal AmountNotYetReconciled;
inline Byte RetentionMode = 0;
inline Byte NoWriteOff = 0;
inline Byte ItemChanged = 0;
inline Byte ReconcileStop = 0;

void UpdateReceiptItem();

}  // namespace crv::ar
