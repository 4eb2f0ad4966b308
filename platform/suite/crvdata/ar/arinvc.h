/*
 * Lays out commission rows, each naming an invoice and an employee.
 */
#pragma once
// The ARInvC table; ar.h gathers its family.
#include "platform/db/dictionary.h"

namespace crv {

#define ARINVC_FIELDS(F, FA)          \
  F(CommissionID, LONG)               \
  F(InvoiceID, LONG)                  \
  F(EmployeeID, LONG)                 \
  F(InvoicePosted, BYTE)              \
  F(Commissionable, DECIMAL, 15, 2)   \
  F(CommissionPercent, DECIMAL, 7, 4) \
  F(CommissionAmount, DECIMAL, 15, 2) \
  F(JobID, STRING, 10)                \
  F(Paid, BYTE)                       \
  F(PaidAmount, DECIMAL, 15, 2)       \
  F(TimesheetAmount, DECIMAL, 15, 2)  \
  F(TimesheetID, LONG)
// An invoice may have several commission rows, read in CommissionID order.
#define ARINVC_KEYS(K)                                   \
  K(KEYCOMMISSIONID, "+CommissionID", "primary autoinc") \
  K(KEYINVOICEID, "+InvoiceID,+CommissionID", "")
CRV_DECLARE_TABLE(ARINVC, ARIC)

}  // namespace crv
