#pragma once
// "Overpayment Handling": what becomes of the part of a receipt that its invoices do not
// take. Writes no row; reads the receipt form's open-invoice list and the ledger batches.
//
// In: OverpayAmount, OverpayCustomerID, OverpayCustomerName, GLBatchID (the receipt's refund
// batch, 0 when none). Out: OverpayConfirmed 1 on "Proceed"; OverpayType 0 credit the
// customer, 1 an instant check in ledger batch GLBatchID, 2 add it to invoice
// IncreaseInvoiceID.
#include "platform/runtime/decimal.h"
#include "platform/runtime/str.h"
#include "platform/runtime/types.h"

namespace crv::ar {

inline Byte OverpayType = 0;
inline Decimal OverpayAmount;
inline Long OverpayCustomerID = 0;
inline Str<60> OverpayCustomerName;
inline Long GLBatchID = 0;
inline Long IncreaseInvoiceID = 0;
inline Byte OverpayConfirmed = 0;

void ConfirmOverpayment();

}  // namespace crv::ar
