/*
 * Describes the PRDetail table as two macro lists, one of fields and one of keys, which the
 * declaration at the end turns into the table's type.
 */
#pragma once
// The PRDetail table; pr.h gathers its family.
#include "platform/db/dictionary.h"

namespace crv {

#define PRDETAIL_FIELDS(F, FA)     \
  F(DetailID, LONG)                \
  F(EmployeeID, USHORT)            \
  F(TimesheetID, LONG)             \
  F(TimesheetDate, DATE)           \
  F(CustomerID, LONG)              \
  F(JobID, STRING, 10)             \
  F(CostCode, STRING, 14)          \
  F(RegularHours, DECIMAL, 15, 2)  \
  F(OvertimeHours, DECIMAL, 15, 2) \
  F(PremiumHours, DECIMAL, 15, 2)  \
  F(Description, STRING, 60)       \
  F(Billable, BYTE)                \
  F(Billed, BYTE)                  \
  F(BilledAmount, DECIMAL, 15, 2)  \
  F(InvoiceID, LONG)               \
  F(RegularPay, DECIMAL, 15, 2)    \
  F(OvertimePay, DECIMAL, 15, 2)   \
  F(PremiumPay, DECIMAL, 15, 2)    \
  F(OtherPay, DECIMAL, 15, 2)
// KEYCUSTOMERBILLED ends in DetailID, so rows with the same customer and Billed value still come
// in a fixed order.
#define PRDETAIL_KEYS(K)                                    \
  K(KEYDETAILID, "+DetailID", "primary autoinc")            \
  K(KEYCUSTOMERBILLED, "+CustomerID,+Billed,+DetailID", "")
CRV_DECLARE_TABLE(PRDETAIL, PRDET)

}  // namespace crv
