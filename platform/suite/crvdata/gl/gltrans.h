/*
 * Lays out ledger transactions, one line to a row, with the account and amount beside the job,
 * vendor, employee, payable and billing columns that trace where the line came from or went.
 */
#pragma once
// The GLTrans table; gl.h gathers its family.
#include "platform/db/dictionary.h"

namespace crv {

#define GLTRANS_FIELDS(F, FA)      \
  F(RecordID, LONG)                \
  F(FiscalPeriod, DECIMAL, 3, 0)   \
  F(FiscalPeriodLabel, STRING, 5)  \
  F(JournalID, STRING, 3)          \
  F(JournalNo, LONG)               \
  F(LineNo, LONG)                  \
  F(TransDate, DATE)               \
  F(Account, STRING, 12)           \
  F(SubsidiaryID, STRING, 1)       \
  F(SubsidiaryCode, STRING, 24)    \
  F(JobID, STRING, 10)             \
  F(CostCode, STRING, 10)          \
  F(CostType, STRING, 1)           \
  F(Category, STRING, 3)           \
  F(CodeTypeGroup, STRING, 14)     \
  F(Quantity, DECIMAL, 15, 2)      \
  F(Description, STRING, 60)       \
  F(DebitCredit, STRING, 1)        \
  F(Amount, DECIMAL, 15, 2)        \
  F(Billed, BYTE)                  \
  F(VendorID, LONG)                \
  F(EmployeeID, LONG)              \
  F(APInvoiceID, LONG)             \
  F(APDetailID, LONG)              \
  F(ItemID, STRING, 15)            \
  F(BillingAmount, DECIMAL, 15, 2) \
  F(BillingInvoiceID, LONG)
// Both secondary keys run by date within their code, with RecordID settling lines of the same day.
// KEYSUBSIDIARYCODE leaves out SubsidiaryID, so lines of different subsidiaries that share a code
// come mixed and a reader who wants one must test SubsidiaryID.
#define GLTRANS_KEYS(K)                                            \
  K(KEYRECORDID, "+RecordID", "primary autoinc")                   \
  K(KEYSUBSIDIARYCODE, "+SubsidiaryCode,+TransDate,+RecordID", "") \
  K(KEYJOBID, "+JobID,+TransDate,+RecordID", "")
CRV_DECLARE_TABLE(GLTRANS, GLT)

}  // namespace crv
