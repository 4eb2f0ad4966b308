/*
 * Lays out one draw of a job, in the terms of an AIA payment application: its number and dates,
 * who receives copies, and the contract, retainage and change order totals. The lines behind the
 * totals are JCBillDet rows with the same BillingID.
 */
#pragma once
// The JCBillHd table; jc.h gathers its family.
#include "platform/db/dictionary.h"

namespace crv {

// The totals are stored columns, so changing one leaves the others as they were. On such an
// application 100,000 plus 5,000 of changes is 105,000 to date; 40,000 completed less 4,000
// retainage is 36,000 earned; less 27,000 of previous certificates, 9,000 is due and 69,000
// remains to finish, retainage included. NetChangeByChangeOrders and NetChangesByChangeOrder are
// two different fields, so mind the spelling.
#define JCBILLHD_FIELDS(F, FA)                       \
  F(BillingID, LONG)                                 \
  F(JobID, STRING, 10)                               \
  F(AppNo, USHORT)                                   \
  F(Posted, BYTE)                                    \
  F(AppDate, DATE)                                   \
  F(PeriodTo, DATE)                                  \
  F(AIAState, STRING, 20)                            \
  F(AIACounty, STRING, 20)                           \
  F(AIAPrintArchitect, BYTE)                         \
  F(AIAExtraColumns, BYTE)                           \
  F(DistOwner, BYTE)                                 \
  F(DistArchitect, BYTE)                             \
  F(DistContractor, BYTE)                            \
  F(DistOther1, BYTE)                                \
  F(DistOther2, BYTE)                                \
  F(DistOther1Desc, STRING, 20)                      \
  F(DistOther2Desc, STRING, 20)                      \
  F(OriginalContractSum, DECIMAL, 15, 2)             \
  F(NetChangeByChangeOrders, DECIMAL, 15, 2)         \
  F(ContractSumToDate, DECIMAL, 15, 2)               \
  F(TotalCompletedAndStoredToDate, DECIMAL, 15, 2)   \
  F(RetainagePercentOfCompletedWork, DECIMAL, 5, 2)  \
  F(RetainageAmountCompletedWork, DECIMAL, 15, 2)    \
  F(RetainagePercentOfStoredMaterial, DECIMAL, 5, 2) \
  F(RetainageAmountStoredMaterial, DECIMAL, 15, 2)   \
  F(TotalRetAmt, DECIMAL, 15, 2)                     \
  F(TotalEarnedLessRetainage, DECIMAL, 15, 2)        \
  F(LessPreviousCertificates, DECIMAL, 15, 2)        \
  F(CurrentPaymentDue, DECIMAL, 15, 2)               \
  F(BalanceToFinishPlusRetainage, DECIMAL, 15, 2)    \
  F(PreviousAdditiveChangeOrders, DECIMAL, 15, 2)    \
  F(CurrentAdditiveChangeOrders, DECIMAL, 15, 2)     \
  F(TotalAdditiveChangeOrders, DECIMAL, 15, 2)       \
  F(PreviousDeductiveChangeOrders, DECIMAL, 15, 2)   \
  F(CurrentDeductiveChangeOrders, DECIMAL, 15, 2)    \
  F(TotalDeductiveChangeOrders, DECIMAL, 15, 2)      \
  F(NetChangesByChangeOrder, DECIMAL, 15, 2)         \
  F(UndoExempt, BYTE)                                \
  F(InvoiceID, LONG)
// AppNo is a number, so a job's draws read 9 before 10. BillingID closes KEYINVOICEID, which lets
// several draws carry the same InvoiceID, 0 among them, so a look-up there may return more than
// one draw.
#define JCBILLHD_KEYS(K)                           \
  K(KEYBILLINGID, "+BillingID", "primary autoinc") \
  K(KEYJOBID, "+JobID,+AppNo,+BillingID", "")      \
  K(KEYINVOICEID, "+InvoiceID,+BillingID", "")
CRV_DECLARE_TABLE(JCBILLHD, JCBH)

}  // namespace crv
