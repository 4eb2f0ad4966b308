/*
 * Declares the detail side of the statement work data, where one row layout serves both invoices
 * and receipts. Invoice fields such as InvoiceNo and Balance sit beside receipt fields such as
 * ReceiptNumber and ReceiptAmount, and DetailType is there to tell rows apart. UserID has the same
 * three characters as in ARSPCUST, so the two tables can be matched on user and customer.
 */
#pragma once
// The ARSPInv table; ar.h gathers its family.
#include "platform/db/dictionary.h"

namespace crv {

// Per-user statement work file, lines of ARSPCUST.
#define ARSPINV_FIELDS(F, FA)        \
  F(RecordID, LONG)                  \
  F(UserID, STRING, 3)               \
  F(DetailType, STRING, 2)           \
  F(InvoiceID, LONG)                 \
  F(BatchNo, STRING, 10)             \
  F(FPPosted, STRING, 3)             \
  F(FPPostedLabel, STRING, 5)        \
  F(CustomerID, LONG)                \
  F(WorkOrder, STRING, 15)           \
  F(PurchaseOrderID, STRING, 15)     \
  F(Terms, STRING, 20)               \
  F(EnterDate, DATE)                 \
  F(Type, BYTE)                      \
  F(AIADraw, BYTE)                   \
  F(InvoiceNo, STRING, 15)           \
  F(InvoiceDate, DATE)               \
  F(PayStatusFlag, STRING, 1)        \
  F(DuePaidHist, STRING, 10)         \
  F(DiscountFlag, BYTE)              \
  F(PartialPayment, BYTE)            \
  F(DueDate, DATE)                   \
  F(DueDays, SHORT)                  \
  F(DiscountDays, SHORT)             \
  F(JobID, STRING, 10)               \
  F(CostCode, STRING, 10)            \
  F(GLAccount, STRING, 12)           \
  F(FPPaid, STRING, 3)               \
  F(FPPaidLabel, STRING, 5)          \
  F(Discount, DECIMAL, 15, 2)        \
  F(Retention, DECIMAL, 15, 2)       \
  F(DiscountExpires, DATE)           \
  F(Description, STRING, 200)        \
  F(Freight, DECIMAL, 15, 2)         \
  F(MiscCharge, DECIMAL, 15, 2)      \
  F(DiscTerms, STRING, 20)           \
  F(Amount, DECIMAL, 15, 2)          \
  F(PercentBilled, REAL)             \
  F(PreTaxAmount, DECIMAL, 15, 2)    \
  F(Memo, STRING, 250)               \
  F(TaxCode, STRING, 10)             \
  F(AutoBillPosition, LONG)          \
  F(TaxOnFreight, DECIMAL, 15, 2)    \
  F(UnitPriceBilling, BYTE)          \
  F(DaysPastDue, USHORT)             \
  F(AmountBilled, DECIMAL, 15, 2)    \
  F(Retained, DECIMAL, 15, 2)        \
  F(Paid, DECIMAL, 15, 2)            \
  F(Balance, DECIMAL, 15, 2)         \
  F(ReceiptNumber, LONG)             \
  F(ReceiptDate, DATE)               \
  F(ReceiptAmount, DECIMAL, 15, 2)   \
  F(DiscountTaken, DECIMAL, 15, 2)   \
  F(RetentionPaid, DECIMAL, 15, 2)   \
  F(CheckNumber, STRING, 15)         \
  F(DepositRef, STRING, 15)          \
  F(DiscountAllowed, DECIMAL, 15, 2) \
  F(Allocated, DECIMAL, 15, 2)
// KEYCUSTOMERID starts with UserID despite its name, so a lookup must set the user before the
// customer. Within a customer the lines follow RecordID, which is the order in which they were
// numbered, not date order.
#define ARSPINV_KEYS(K)                                 \
  K(KEYRECORDID, "+RecordID", "primary autoinc")        \
  K(KEYCUSTOMERID, "+UserID,+CustomerID,+RecordID", "")
// FPPosted is a three-character string here but a SHORT in ARRCPT, so a value taken from a receipt
// needs converting.
CRV_DECLARE_TABLE(ARSPINV, ARSI)

}  // namespace crv
