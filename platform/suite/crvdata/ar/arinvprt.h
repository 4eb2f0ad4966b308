/*
 * Lays out a flattened invoice for printing: many of ARINV's columns, plus address lines, a job
 * caption, a copy label and progress-billing figures ready to show. The matching lines are in
 * ARDETPRT, reached by UserID and InvoiceID. A row is identified by its own RecordID, so one
 * invoice can appear several times in a user's run. Some columns change type or size on the way
 * from ARINV: FPPosted and FOB are text here but numbers there, and Memo takes 350 characters
 * against 250, so a plain field-by-field copy has to convert.
 */
#pragma once
// The ARInvPrt table; ar.h gathers its family.
#include "platform/db/dictionary.h"

namespace crv {

// Per-user work file: every row carries the printing user, so one user's rows are
// built, read and cleared alone.
#define ARINVPRT_FIELDS(F, FA)              \
  F(RecordID, LONG)                         \
  F(UserID, STRING, 3)                      \
  F(InvoiceID, LONG)                        \
  F(BatchNo, STRING, 10)                    \
  F(Posted, BYTE)                           \
  F(PrePaid, BYTE)                          \
  F(FPPosted, STRING, 3)                    \
  F(FPPostedLabel, STRING, 5)               \
  F(CustomerID, LONG)                       \
  F(ShipToName, STRING, 30)                 \
  F(ShipToAddress1, STRING, 30)             \
  F(ShipToAddress2, STRING, 30)             \
  F(ShipToCity, STRING, 20)                 \
  F(ShipToState, STRING, 2)                 \
  F(ShipToZip, STRING, 10)                  \
  F(WorkOrder, STRING, 15)                  \
  F(PurchaseOrderID, STRING, 15)            \
  F(Terms, STRING, 20)                      \
  F(EnterDate, DATE)                        \
  F(Type, BYTE)                             \
  F(AIADraw, BYTE)                          \
  F(InvoiceNo, STRING, 15)                  \
  F(InvoiceDate, DATE)                      \
  F(PayStatusFlag, STRING, 1)               \
  F(DuePaidHist, STRING, 10)                \
  F(DiscountFlag, BYTE)                     \
  F(PartialPayment, BYTE)                   \
  F(DueDate, DATE)                          \
  F(DueDays, SHORT)                         \
  F(DiscountDays, SHORT)                    \
  F(PendingPayments, DECIMAL, 15, 2)        \
  F(PendingDiscounts, DECIMAL, 15, 2)       \
  F(PendingRetention, DECIMAL, 15, 2)       \
  F(AmountReconciled, DECIMAL, 15, 2)       \
  F(DiscountReconciled, DECIMAL, 15, 2)     \
  F(RetentionReconciled, DECIMAL, 15, 2)    \
  F(PaidDate, DATE)                         \
  F(JobID, STRING, 10)                      \
  F(CostCode, STRING, 10)                   \
  F(GLAccount, STRING, 12)                  \
  F(FPPaid, STRING, 3)                      \
  F(FPPaidLabel, STRING, 5)                 \
  F(CheckNo, STRING, 10)                    \
  F(TaxRate1, REAL)                         \
  F(Tax1, DECIMAL, 15, 2)                   \
  F(TaxRate2, REAL)                         \
  F(Tax2, DECIMAL, 15, 2)                   \
  F(TaxRate3, REAL)                         \
  F(Tax3, DECIMAL, 15, 2)                   \
  F(Tax4, DECIMAL, 15, 2)                   \
  F(Tax5, DECIMAL, 15, 2)                   \
  F(VATaxPercent, REAL)                     \
  F(VATaxAmount, DECIMAL, 15, 2)            \
  F(DiscountRate, REAL)                     \
  F(Discount, DECIMAL, 15, 2)               \
  F(RetentionRate, REAL)                    \
  F(Retention, DECIMAL, 15, 2)              \
  F(DiscountExpires, DATE)                  \
  F(Description, STRING, 200)               \
  F(Freight, DECIMAL, 15, 2)                \
  F(MiscCharge, DECIMAL, 15, 2)             \
  F(DiscTerms, STRING, 20)                  \
  F(Amount, DECIMAL, 15, 2)                 \
  F(PercentBilled, REAL)                    \
  F(PreTaxAmount, DECIMAL, 15, 2)           \
  F(Memo, STRING, 350)                      \
  F(AddressLine1, STRING, 50)               \
  F(AddressLine2, STRING, 50)               \
  F(AddressLine3, STRING, 50)               \
  F(AddressLine4, STRING, 50)               \
  F(AddressLine5, STRING, 50)               \
  F(AddressLine6, STRING, 50)               \
  F(ShipTo1, STRING, 50)                    \
  F(ShipTo2, STRING, 50)                    \
  F(ShipTo3, STRING, 50)                    \
  F(ShipTo4, STRING, 50)                    \
  F(ShipTo5, STRING, 50)                    \
  F(ShipTo6, STRING, 53)                    \
  F(JobIDAndName, STRING, 60)               \
  F(PriorBillings, DECIMAL, 15, 2)          \
  F(PriorRetention, DECIMAL, 15, 2)         \
  F(PriorBillingsPercent, DECIMAL, 5, 2)    \
  F(PriorRetentionPercent, DECIMAL, 5, 2)   \
  F(CurrentPercentComplete, DECIMAL, 5, 2)  \
  F(CurrentTotalBilling, DECIMAL, 15, 2)    \
  F(GrossAmountThisInvoice, DECIMAL, 15, 2) \
  F(NetBillingAmount, DECIMAL, 15, 2)       \
  F(ShipVia, STRING, 20)                    \
  F(FOB, STRING, 1)                         \
  F(TaxCode, STRING, 10)                    \
  F(CopyLabel, STRING, 20)                  \
  F(SalesRep, STRING, 50)
// KEYUSER keeps one user's rows together in the order they were added: if AAA adds rows 1 and 3
// and BBB adds row 2, reading AAA gives 1 then 3. Rows must therefore be added in the order they
// are to print. InvoiceID is in neither key, so finding an invoice here means going through the
// user's rows. UserID has three characters in this table and in ARDETPRT, and the same value must
// go into both or the lines will not be found for their invoice.
#define ARINVPRT_KEYS(K)                         \
  K(KEYRECORDID, "+RecordID", "primary autoinc") \
  K(KEYUSER, "+UserID,+RecordID", "")
// The percent columns of the progress figures are DECIMAL with two decimals, up to 999.99, while
// PercentBilled is REAL: 33.3333 fits PercentBilled but becomes 33.33 in CurrentPercentComplete.
CRV_DECLARE_TABLE(ARINVPRT, ARIP)

}  // namespace crv
